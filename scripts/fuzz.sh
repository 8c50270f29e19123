#!/usr/bin/env bash
# Fuzzes every parser of outside bytes with libFuzzer (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) for a bounded time each, seeded from the test media.
# Any crash, sanitizer report or leak fails the run. FUZZ_SECONDS sets the time per target.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${FUZZ_SECONDS:-60}"
out="$root/build-fuzz"
mkdir -p "$out"

flags=(-std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all)
# Each source is compiled on its own, through ccache where it is installed, so a second run
# only links; the targets then run side by side, one per core.
compiler=(clang++)
if command -v ccache >/dev/null 2>&1; then
  compiler=(env CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1 ccache clang++)
fi
targets=()

# build_target <name> <seeds folder> <sources and flags...>: builds one fuzz target and
# gives it a fresh corpus from the seeds.
build_target() {
  local name="$1" seeds="$2"; shift 2
  echo "-- build fuzz target $name"
  local objects="$out/$name-objects" sources=() options=() compile_options=() objs=()
  rm -rf "$objects"; mkdir -p "$objects"
  for arg in "$@"; do
    if [[ "$arg" == *.cpp ]]; then sources+=("$arg"); else options+=("$arg"); fi
    case "$arg" in *.cpp | -l* | -L* | -Wl,*) ;; *) compile_options+=("$arg") ;; esac
  done
  for source in "${sources[@]}"; do
    local object="$objects/$(basename "$source" .cpp).o"
    "${compiler[@]}" "${flags[@]}" "${compile_options[@]}" -c "$source" -o "$object"
    objs+=("$object")
  done
  clang++ "${flags[@]}" "${objs[@]}" "${options[@]}" -o "$out/$name"
  local corpus="$out/$name-corpus"
  rm -rf "$corpus"; mkdir -p "$corpus"
  cp "$seeds"/* "$corpus"/
  targets+=("$name")
}

# run_target <name>: fuzzes one built target for the set time; fails on any finding.
run_target() {
  "$out/$1" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$out/$1-" \
    "$out/$1-corpus" >"$out/$1.log" 2>&1
}

services="$root/zedaz_music/src/services"
build_target id3_picture_fuzz "$root/tests/data/media" -I"$services" \
  "$root/tests/fuzz/id3_picture_fuzz.cpp" "$services/details/id3_picture.cpp"

qt_core=($(pkg-config --cflags --libs Qt6Core))
build_target music_json_fuzz "$root/tests/data/settings_json" -I"$services" -fPIC \
  "$root/tests/fuzz/music_json_fuzz.cpp" "$services/library/music_json.cpp" "${qt_core[@]}"

seeds="$out/tag_reader-seeds"
rm -rf "$seeds"; mkdir -p "$seeds"
# Each folder's files under a name of their own: the folders share names such as README.md.
for folder in media audio tags; do
  for file in "$root/tests/data/$folder"/*; do
    cp "$file" "$seeds/$folder-$(basename "$file")"
  done
done
# The tag reader files videos by their extension (song.cpp), reads their length with
# libavformat (video_length.cpp) and a song's loudness values (song_loudness.cpp).
tag_sources=("$services/details/tag_reader.cpp" "$services/library/song.cpp" "$services/library/music_json.cpp" "$services/details/video_length.cpp"
  "$services/sound/song_loudness.cpp")
qt_tags=($(pkg-config --cflags --libs Qt6Core Qt6Concurrent taglib libavformat libavutil))
build_target tag_reader_fuzz "$seeds" -I"$services" -fPIC \
  "$root/tests/fuzz/tag_reader_fuzz.cpp" "${tag_sources[@]}" "${qt_tags[@]}"

qt_cache=($(pkg-config --cflags --libs Qt6Core Qt6Concurrent taglib sqlite3 libavformat libavutil))
build_target tag_cache_row_fuzz "$root/tests/data/cache_rows" -I"$services" -fPIC \
  "$root/tests/fuzz/tag_cache_row_fuzz.cpp" "$services/details/tag_cache.cpp" "${tag_sources[@]}" "${qt_cache[@]}"

build_target playlist_file_fuzz "$root/tests/data/playlists" -I"$services" -fPIC \
  "$root/tests/fuzz/playlist_file_fuzz.cpp" "$services/playlists/playlist_file.cpp" "${qt_core[@]}"

# Fuzz the targets side by side, as many at a time as there are cores.
jobs="$(nproc)"
failed=0
for ((first = 0; first < ${#targets[@]}; first += jobs)); do
  batch=("${targets[@]:first:jobs}")
  pids=()
  for name in "${batch[@]}"; do
    echo "-- fuzz $name for ${seconds} s"
    run_target "$name" &
    pids+=($!)
  done
  for i in "${!batch[@]}"; do
    name="${batch[$i]}"
    if wait "${pids[$i]}"; then
      echo "-- $name:"
      grep -E '^(Done|stat::(number_of_executed_units|new_units_added|peak_rss_mb))' "$out/$name.log"
    else
      cat "$out/$name.log"
      echo "-- fuzz $name FAILED (crash input saved next to $out/$name.log)"
      failed=1
    fi
  done
done
exit "$failed"
