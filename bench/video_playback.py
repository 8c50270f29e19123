#!/usr/bin/env python3
"""Plays a 1280 x 720, 30 fps H.264 clip (made here with ffmpeg) for 20 s in the player's real
full-screen video screen under the offscreen platform, and GStreamer's own playbin on the same
file into fake sinks, in alternating rounds. Prints the pictures painted against the pictures
in the file (goal: at most 1 % dropped) and each process's CPU time (user + system, from
getrusage of the finished child) per second of video, with their ratio (goal: at most 2 x
playbin's). CPU time, not wall time, because the machine is shared with other builds; the load
average is printed beside the figures. The offscreen platform paints every picture as a window
on a display does, but hands nothing to a display server: on an X server (Xvfb) the same run
costs the player about 0.02 s more CPU time per second of video.
  bench/video_playback.py [build folder, default: build] [rounds, default: 3]
"""
import os
import re
import resource
import subprocess
import sys
import tempfile

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build")
rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
program = os.path.join(build, "bench", "video_playback_bench")
if not os.access(program, os.X_OK):
    sys.exit(f"build {program} first (cmake --build {build} --target video_playback_bench)")

SECONDS, FPS = 20, 30


def child_cpu(command, env=None):
    """Runs a command; its output and the CPU seconds it used."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    done = subprocess.run(command, capture_output=True, text=True, env=env, check=True)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return done.stdout, cpu


def median(values):
    values = sorted(values)
    return values[(len(values) - 1) // 2]


with tempfile.TemporaryDirectory() as work:
    clip = os.path.join(work, "clip-1280x720-30fps.mp4")
    subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", f"testsrc2=size=1280x720:rate={FPS}",
                    "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-t", str(SECONDS),
                    "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-c:a", "aac", clip],
                   check=True)
    frames = int(subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-count_packets",
                                 "-show_entries", "stream=nb_read_packets", "-of", "csv=p=0", clip],
                                capture_output=True, text=True, check=True).stdout.strip())

    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", SDL_AUDIODRIVER="dummy")
    gst = ["gst-launch-1.0", "-q", "playbin", "uri=file://" + clip,
           "video-sink=fakesink sync=true", "audio-sink=fakesink sync=true"]
    ours, theirs, painted, loads = [], [], [], []
    for _ in range(rounds):
        loads.append(os.getloadavg()[0])
        out, cpu = child_cpu([program, clip, str(SECONDS)], env)
        fields = dict(re.findall(r"(\w+) ([\d.]+)", out))
        seconds = float(fields["video_seconds"])
        ours.append(cpu / seconds)
        painted.append((int(fields["painted"]), int(fields["received"]), seconds))
        _, cpu = child_cpu(gst)
        theirs.append(cpu / SECONDS)

    ours_cpu, gst_cpu = median(ours), median(theirs)
    shown, received, seconds = sorted(painted)[(len(painted) - 1) // 2]
    expected = round(seconds * FPS)
    dropped = max(0, expected - shown) / expected * 100 if expected else 100.0
    print(f"clip: 1280x720 H.264 {FPS} fps + AAC, {SECONDS} s, {frames} pictures in the file; rounds: {rounds}; "
          f"load average during the rounds: {', '.join(f'{l:.1f}' for l in loads)} on {os.cpu_count()} cores")
    print(f"pictures painted: {shown} of {expected} played ({received} handed over by the framework; "
          f"{seconds:.2f} s of video measured): {dropped:.2f} % dropped (goal: at most 1 %)")
    print(f"CPU time per second of video: player {ours_cpu:.3f} s ({', '.join(f'{v:.3f}' for v in ours)}), "
          f"gst-launch playbin {gst_cpu:.3f} s ({', '.join(f'{v:.3f}' for v in theirs)})")
    print(f"ratio: {ours_cpu / gst_cpu:.2f} x playbin's CPU time (goal: at most 2 x)")
