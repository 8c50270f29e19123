#!/usr/bin/env python3
"""The running player with a large library, as a user meets it: a Music folder of N small
tagged MP3s (100,000 and 1,000,000 by default, in one run), measured in the real window under
Xvfb with the timings the program writes when ZEDAZ_TIMING=1 (timing_trace.h):
- the first start, until the library is in and the player is idle;
- a second start (on the queue of every song, as the user left it), until the first rows are painted (goal: <= 1 s at 100,000, <= 4 s at
  1,000,000), and its resident memory once idle (goal at 1,000,000: <= 600 MB);
- a letter typed into the search field with the Songs tab showing, from the key until the
  rows are painted (goal: < 16 ms), the median of several letters.

Usage: bench/running_player.py [BUILD_DIR] [--songs N ...] [--keep DIR]
Needs xvfb-run and xdotool. The trees are written below DIR (default: a temporary folder on the
disk, about 4 kB a file) and removed at the end unless --keep is given.
"""
import argparse
import os
import random
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WORDS = ("love night blue river fire home heart road rain summer dance light dream city gold "
         "wild ocean shadow star morning echo storm garden silver winter paper thunder velvet "
         "glass mirror desert crystal harbor island jungle lantern meadow orbit prairie quiet").split()


def synchsafe(n):
    return bytes(((n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F))


def text_frame(frame_id, text):
    body = b"\x03" + text.encode("utf-8")  # UTF-8 text
    return frame_id + synchsafe(len(body)) + b"\x00\x00" + body


def id3(title, artist, album, track):
    frames = (text_frame(b"TIT2", title) + text_frame(b"TPE1", artist) + text_frame(b"TALB", album)
              + text_frame(b"TRCK", str(track)))
    return b"ID3\x04\x00\x00" + synchsafe(len(frames)) + frames


def audio_body(folder):
    """A tenth of a second of a quiet tone as bare MPEG frames (no tag, no Xing header)."""
    path = os.path.join(folder, "body.mp3")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=0.1", "-ac", "1",
                    "-b:a", "32k", "-write_xing", "0", "-id3v2_version", "0", "-map_metadata", "-1", path],
                   check=True)
    with open(path, "rb") as f:
        data = f.read()
    os.remove(path)
    return data


def write_tree(music, count, body):
    """Artists of 20 albums of 20 songs each, every song with its own tags."""
    rng = random.Random(count)
    per_artist = 400
    for index in range(count):
        artist_no, rest = divmod(index, per_artist)
        album_no, track = divmod(rest, 20)
        artist = f"{rng.choice(WORDS).title()} {rng.choice(WORDS).title()} {artist_no}"
        album_dir = os.path.join(music, f"artist{artist_no:05d}", f"album{album_no:02d}")
        if track == 0:
            os.makedirs(album_dir, exist_ok=True)
        title = " ".join(rng.choice(WORDS) for _ in range(3)).title()
        with open(os.path.join(album_dir, f"{track + 1:02d} song{index}.mp3"), "wb") as f:
            f.write(id3(title, artist, f"Album {album_no} of {artist_no}", track + 1) + body)


def cpu_ms(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) * 1000 / os.sysconf("SC_CLK_TCK")


def rss_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0.0


def wait_idle(process, quiet_s=4.0, limit_s=7200):
    """Waits until the process used under 2 % of a core for quiet_s seconds; seconds taken."""
    start = time.monotonic()
    last_cpu, last_at = cpu_ms(process.pid), time.monotonic()
    while time.monotonic() - start < limit_s:
        time.sleep(0.5)
        if process.poll() is not None:
            raise RuntimeError("the player ended early")
        now = time.monotonic()
        used = cpu_ms(process.pid)
        if used - last_cpu > 0.02 * 1000 * (now - last_at):
            last_cpu, last_at = used, now
        elif now - last_at >= quiet_s:
            return last_at - start
    raise RuntimeError("the player did not become idle")


class Player:
    def __init__(self, program, home, log_path):
        env = dict(os.environ, HOME=home, XDG_RUNTIME_DIR=os.path.join(home, "run"),
                   XDG_CONFIG_HOME=os.path.join(home, ".config"), XDG_DATA_HOME=os.path.join(home, ".local/share"),
                   XDG_CACHE_HOME=os.path.join(home, ".cache"), SDL_AUDIODRIVER="dummy", ZEDAZ_TIMING="1",
                   ZEDAZ_CATALOG_URL="http://127.0.0.1:9/")
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
        self.log_path = log_path
        self.log = open(log_path, "w")
        self.started = time.time()
        self.program, self.env = program, env
        self.process = subprocess.Popen(["dbus-run-session", "--", program], env=env, stdout=self.log,
                                        stderr=subprocess.STDOUT, start_new_session=True)
        self.pid = None

    def control(self, option):
        subprocess.run([self.program, option], env=self.env, check=True)

    def player_pid(self):
        """The player's own process (below dbus-run-session)."""
        deadline = time.monotonic() + 30
        while self.pid is None and time.monotonic() < deadline:
            out = subprocess.run(["pgrep", "-s", str(self.process.pid), "-f", "^" + self.program],
                                 capture_output=True, text=True).stdout.split()
            self.pid = int(out[0]) if out else None
            time.sleep(0.05)
        return self.pid

    def lines(self, prefix):
        with open(self.log_path) as f:
            return [line.strip() for line in f if line.startswith(prefix)]

    def wait_line(self, prefix, limit_s=3600):
        deadline = time.monotonic() + limit_s
        while time.monotonic() < deadline:
            found = self.lines(prefix)
            if found:
                return found[-1]
            time.sleep(0.05)
        raise RuntimeError(f"no line {prefix!r} in {self.log_path}")

    def end(self):
        """Ends the player as a session's end would and waits until it has gone."""
        pid = self.player_pid()
        os.kill(pid, signal.SIGTERM)
        deadline = time.monotonic() + 120
        while os.path.exists(f"/proc/{pid}") and time.monotonic() < deadline:
            time.sleep(0.1)
        os.killpg(self.process.pid, signal.SIGTERM)
        self.process.wait(timeout=30)
        self.log.close()


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True).stdout.strip()


def songs_tab(pid):
    """Brings the player's window to the front and shows the Songs tab; the window."""
    window = xdotool("search", "--sync", "--onlyvisible", "--pid", str(pid), "--name", ".")
    window = window.split()[0] if window else ""
    xdotool("windowactivate", "--sync", window)
    xdotool("mousemove", "--window", window, "205", "28", "click", "1")
    time.sleep(1.0)
    return window


def measure(program, base, count, body):
    home = os.path.join(base, f"home{count}")
    music = os.path.join(home, "Music")
    # A tree kept from an earlier run (--keep) is used again; the player's own files are not.
    written = os.path.join(home, f"tree-of-{count}")
    figures = {}
    if os.path.exists(written):
        for name in os.listdir(home):
            if name not in ("Music", os.path.basename(written)):
                shutil.rmtree(os.path.join(home, name), ignore_errors=True)
    else:
        shutil.rmtree(home, ignore_errors=True)
        t = time.monotonic()
        write_tree(music, count, body)
        open(written, "w").close()
        figures["tree written (s)"] = time.monotonic() - t

    first = Player(program, home, os.path.join(base, f"first{count}.log"))
    pid = first.player_pid()
    process = type("P", (), {"pid": pid, "poll": first.process.poll})
    figures["first start until idle (s)"] = wait_idle(process)
    # The user plays the first song of the Songs tab, which queues them all, and pauses: the
    # next start opens on the queue.
    window = songs_tab(pid)
    xdotool("mousemove", "--window", window, "400", "207", "click", "1")
    time.sleep(1.0)
    first.control("--pause")
    wait_idle(process)
    first.end()

    second = Player(program, home, os.path.join(base, f"second{count}.log"))
    line = second.wait_line("timing: first rows painted", 180)
    figures["second start: first rows painted (ms)"] = float(line.split("after ")[1].split(" ms")[0])
    pid = second.player_pid()
    process = type("P", (), {"pid": pid, "poll": second.process.poll})
    wait_idle(process)
    figures["resident memory once idle (MB)"] = rss_mb(pid)
    figures["resident memory a song (B)"] = rss_mb(pid) * 1024 * 1024 / count

    window = songs_tab(pid)
    xdotool("mousemove", "--window", window, "640", "89", "click", "1")  # the search field
    time.sleep(0.5)
    times = []
    for letter in "aeoiru":
        before = len(second.lines("timing: key until rows painted"))
        xdotool("type", "--delay", "0", letter)
        deadline = time.monotonic() + 60
        while len(second.lines("timing: key until rows painted")) == before and time.monotonic() < deadline:
            time.sleep(0.05)
        found = second.lines("timing: key until rows painted")
        if len(found) > before:
            times.append(float(found[-1].split("painted ")[1].split(" ms")[0]))
        xdotool("key", "BackSpace")
        time.sleep(1.5)
    figures["typed letter until rows painted, median (ms)"] = statistics.median(times) if times else float("nan")
    figures["typed letter until rows painted, worst (ms)"] = max(times) if times else float("nan")
    second.end()
    return figures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default=os.path.join(ROOT, "build"))
    parser.add_argument("--songs", type=int, action="append")
    parser.add_argument("--keep")
    args = parser.parse_args()
    sizes = args.songs or [100_000, 1_000_000]
    program = os.path.join(args.build, "host", "zoriz_edevi_redoz_avediz")
    if not os.access(program, os.X_OK):
        sys.exit(f"build {program} first")
    if "DISPLAY" not in os.environ:
        os.execvp("xvfb-run", ["xvfb-run", "-a", "-s", "-screen 0 1280x720x24", sys.executable, *sys.argv])
    if not shutil.which("xdotool"):
        sys.exit("xdotool is needed")

    base = args.keep or tempfile.mkdtemp(prefix="running-player-", dir=os.path.expanduser("~"))
    os.makedirs(base, exist_ok=True)
    try:
        body = audio_body(base)
        results = {count: measure(program, base, count, body) for count in sizes}
    finally:
        if not args.keep:
            shutil.rmtree(base, ignore_errors=True)
    names = []
    for figures in results.values():
        names += [name for name in figures if name not in names]
    print(f"{'':48}" + "".join(f"{count:>14,}" for count in sizes) + ("       ratio" if len(sizes) == 2 else ""))
    for name in names:
        values = [results[count].get(name, float("nan")) for count in sizes]
        row = f"{name:48}" + "".join(f"{v:14.1f}" for v in values)
        if len(sizes) == 2 and values[0] and values[0] == values[0]:
            row += f"{values[1] / values[0]:12.1f}"
        print(row)


if __name__ == "__main__":
    main()
