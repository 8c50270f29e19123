#!/usr/bin/env python3
"""Side by side in one run: the player's loudness analysis (loudness_bench: EBU R 128 integrated
loudness and true peak by libebur128, decoded by the engine's decoders, one thread) against
ffmpeg's ebur128 filter (one thread) on the same MP3 and FLAC files. Goals: at least 100 x real
time on one core, and faster than ffmpeg measuring the same (ebur128=peak=true); memory that does
not grow with the song's length (a 2-minute and a 10-minute file).

Usage: bench/loudness_vs_ffmpeg.py [BUILD_DIR]   (build the target loudness_bench first)
"""
import os
import re
import resource
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build")
BENCH = os.path.join(BUILD, "bench", "loudness_bench")
RUNS = 3


def timed(command):
    """Wall and CPU seconds (children's user + system) and the output of one run."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    done = subprocess.run(command, check=True, capture_output=True, text=True)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu, done.stdout + done.stderr


def best(command):
    runs = [timed(command) for _ in range(RUNS)]
    return min(r[1] for r in runs), runs[-1][2]


def make_inputs(folder, minutes):
    left = "0.25*sin(2*PI*220*t)+0.2*sin(2*PI*277*t)+0.15*sin(2*PI*3300*t)+0.1*(random(0)-0.5)"
    right = "0.25*sin(2*PI*330*t)+0.2*sin(2*PI*415*t)+0.15*sin(2*PI*5100*t)+0.1*(random(1)-0.5)"
    flac = os.path.join(folder, f"{minutes}-minutes.flac")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                    f"aevalsrc={left}|{right}:s=44100:d={minutes * 60}", "-c:a", "flac", flac], check=True)
    mp3 = os.path.join(folder, f"{minutes}-minutes.mp3")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", flac, "-c:a", "libmp3lame", "-b:a", "192k", mp3], check=True)
    return {"FLAC": flac, "MP3": mp3}


def main():
    if not os.path.exists(BENCH):
        sys.exit(f"{BENCH} is missing: build the target loudness_bench")
    with tempfile.TemporaryDirectory() as folder:
        short = make_inputs(folder, 2)
        long = make_inputs(folder, 10)
        print(f"{'file':<6} {'ours cpu s':>10} {'x real time':>12} {'ffmpeg cpu s':>13} {'ffmpeg/ours':>12} "
              f"{'ours LUFS':>10} {'ffmpeg LUFS':>12}")
        for kind, path in long.items():
            seconds = 10 * 60
            ours, out = best([BENCH, path])
            lufs = float(re.search(r"integrated (-?[\d.]+)", out).group(1))
            theirs, log = best(["ffmpeg", "-nostats", "-threads", "1", "-filter_threads", "1", "-i", path,
                                "-af", "ebur128=peak=true", "-f", "null", "-"])
            their_lufs = float(re.findall(r"I:\s+(-?[\d.]+) LUFS", log)[-1])
            print(f"{kind:<6} {ours:>10.2f} {seconds / ours:>12.0f} {theirs:>13.2f} {theirs / ours:>12.2f} "
                  f"{lufs:>10.2f} {their_lufs:>12.2f}")
        print()
        print("peak resident memory of the analysis (KiB): 2 minutes vs 10 minutes")
        for kind in short:
            rss = []
            for path in (short[kind], long[kind]):
                _, out = best([BENCH, path])
                rss.append(int(re.search(r"maxrss_kib (\d+)", out).group(1)))
            print(f"{kind:<6} {rss[0]:>8} {rss[1]:>8}  ({rss[1] - rss[0]:+d})")


if __name__ == "__main__":
    main()
