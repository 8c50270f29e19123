#!/usr/bin/env python3
"""Side by side in one run: the audio engine against ffmpeg (one thread) decoding and rendering
the same 5-minute stereo FLAC, MP3, AAC (M4A) and Opus through +6 dB amplify, an 8-band
equaliser and a limiter. Goal: the engine takes at most 0.35 x ffmpeg's CPU time. The engine
renders at its output rate (44.1 kHz), resampling a file of another rate with libsoxr at its
high quality (20-bit precision); for such a file (the Opus input, at 48 kHz) ffmpeg's chain
resamples to the same rate with the same resampler and precision first, so both do the same
work (without it ffmpeg would filter 48 kHz and skip the resampling). Then the audio
callback's time per block on the dummy device while a 2-second M4A joins itself gaplessly over
and over (goal: under 2 % of the block's duration at the 99th percentile, and in every block
that holds a joint).

Usage: bench/engine_vs_ffmpeg.py [BUILD_DIR]   (build the target engine_render_bench first)
"""
import os
import resource
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build")
BENCH = os.path.join(BUILD, "bench", "engine_render_bench")
RUNS = 3

# The player's chain: levels in millibels at its band centres, one-octave bands, amplify 600 mB,
# limiter ceiling -0.5 dBFS (0.944) with a 5 ms look-ahead. engine_render_bench uses the same.
CENTRES = [63, 160, 400, 1000, 2500, 6300, 12000, 16000]
LEVELS_MB = [300, 200, 0, -200, 100, 300, 400, 200]
FFMPEG_CHAIN = ",".join(
    ["volume=6dB"]
    + [f"equalizer=f={f}:t=o:w=1:g={mb / 100}" for f, mb in zip(CENTRES, LEVELS_MB)]
    + ["alimiter=limit=0.944:attack=5:release=80:level=disabled"]
)


def resampling(path, rate):
    """ffmpeg's first filter when the file's rate is not the engine's: libsoxr, as the engine's."""
    probe = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                            "stream=sample_rate", "-of", "csv=p=0", path],
                           check=True, capture_output=True, text=True).stdout.strip()
    if int(probe) == rate:
        return []
    return [f"aresample={rate}:resampler=soxr:precision=20"]


def timed(command):
    """Wall and CPU seconds (children's user + system) of one run."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu


def best(command):
    runs = [timed(command) for _ in range(RUNS)]
    return min(w for w, _ in runs), min(c for _, c in runs)


def make_inputs(folder):
    left = "0.25*sin(2*PI*220*t)+0.2*sin(2*PI*277*t)+0.15*sin(2*PI*3300*t)+0.1*(random(0)-0.5)"
    right = "0.25*sin(2*PI*330*t)+0.2*sin(2*PI*415*t)+0.15*sin(2*PI*5100*t)+0.1*(random(1)-0.5)"
    flac = os.path.join(folder, "five-minutes.flac")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", f"aevalsrc={left}|{right}:s=44100:d=300",
                    "-c:a", "flac", flac], check=True)
    outputs = [flac]
    for name, codec in (("five-minutes.mp3", ["-c:a", "libmp3lame", "-b:a", "192k"]),
                        ("five-minutes.m4a", ["-c:a", "aac", "-b:a", "192k"]),
                        ("five-minutes.opus", ["-c:a", "libopus", "-b:a", "160k"])):
        path = os.path.join(folder, name)
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", flac] + codec + [path], check=True)
        outputs.append(path)
    return outputs


def make_joint_input(folder):
    """A 2-second M4A: the callback bench joins it to itself about ten times in 20 s."""
    path = os.path.join(folder, "two-seconds.m4a")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", os.path.join(folder, "five-minutes.flac"), "-t", "2",
                    "-c:a", "aac", "-b:a", "192k", path], check=True)
    return path


def main():
    if not os.access(BENCH, os.X_OK):
        sys.exit(f"build the target engine_render_bench first ({BENCH})")
    with tempfile.TemporaryDirectory() as folder:
        for path in make_inputs(folder):
            name = os.path.basename(path)
            first = subprocess.run([BENCH, "render", path], check=True, capture_output=True, text=True).stdout
            print(first.splitlines()[0])
            rate = int(first.split("rate=")[1].split()[0])
            chain = ",".join(resampling(path, rate) + [FFMPEG_CHAIN])
            ours_wall, ours_cpu = best([BENCH, "render", path])
            theirs_wall, theirs_cpu = best(["ffmpeg", "-v", "error", "-threads", "1", "-filter_threads", "1",
                                            "-i", path, "-af", chain, "-f", "null", "-"])
            ratio = ours_wall / theirs_wall
            cpu_ratio = ours_cpu / theirs_cpu
            resampled = " (resampled to the engine's rate first)" if chain != FFMPEG_CHAIN else ""
            print(f"{name}: engine {ours_wall:.3f} s wall ({ours_cpu:.3f} s cpu, decoder thread included), "
                  f"ffmpeg -threads 1{resampled} {theirs_wall:.3f} s wall ({theirs_cpu:.3f} s cpu)")
            print(f"{name}: engine/ffmpeg = {ratio:.2f} wall, {cpu_ratio:.2f} cpu; goal <= 0.35 cpu: "
                  f"{'met' if cpu_ratio <= 0.35 else 'MISSED'}")
        env = dict(os.environ, SDL_AUDIODRIVER=os.environ.get("SDL_AUDIODRIVER", "dummy"))
        subprocess.run([BENCH, "callback", make_joint_input(folder), "20"], check=True, env=env)


if __name__ == "__main__":
    main()
