#!/usr/bin/env bash
# Times the library scan side by side with `find DIR -type f -printf '%T@ %s %p\n'` on a
# 100,000-file tree (250 artists x 20 albums x 20 files, media and other files mixed), in
# alternating rounds on a warm cache, and prints the medians and their ratio.
# Goal: the scan takes at most 1.3 x find's time.
#   bench/library_scan.sh [build folder, default: build] [rounds, default: 7]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
rounds="${2:-7}"
program="$build/bench/library_scan_bench"
[[ -x "$program" ]] || { echo "build $program first (cmake --build $build --target library_scan_bench)" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$program" --write "$work/tree"

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
now_ms() { date +%s%N | awk '{ printf "%.1f", $1 / 1e6 }'; }

# One untimed round of each warms the file system cache.
find "$work/tree" -type f -printf '%T@ %s %p\n' > /dev/null
"$program" "$work/tree" > /dev/null

find_times=()
scan_times=()
for ((i = 0; i < rounds; i++)); do
  start="$(now_ms)"
  find "$work/tree" -type f -printf '%T@ %s %p\n' > /dev/null
  end="$(now_ms)"
  find_times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }')")
  read -r _ ms songs < <("$program" "$work/tree")
  scan_times+=("$ms")
done

find_ms="$(printf '%s\n' "${find_times[@]}" | median)"
scan_ms="$(printf '%s\n' "${scan_times[@]}" | median)"
ratio="$(awk -v s="$scan_ms" -v f="$find_ms" 'BEGIN { printf "%.2f", s / f }')"
echo "files: 100000 (media files found by the scan: $songs); rounds: $rounds; load: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "find: median $find_ms ms (${find_times[*]})"
echo "scan: median $scan_ms ms (${scan_times[*]})"
echo "ratio scan / find: $ratio; goal <= 1.3"

# Song details on the same kind of tree, with real tagged files (see library_tags_bench.cpp).
tags="$build/bench/library_tags_bench"
if [[ -x "$tags" ]]; then
  echo
  "$tags" 3
else
  echo "build $tags for the song-details figures (cmake --build $build --target library_tags_bench)"
fi
