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

run_target() {
  local name="$1" seeds="$2"; shift 2
  echo "-- fuzz $name for ${seconds} s"
  clang++ "${flags[@]}" "$@" -o "$out/$name"
  local corpus="$out/$name-corpus"
  rm -rf "$corpus"; mkdir -p "$corpus"
  cp "$seeds"/* "$corpus"/
  local log="$out/$name.log"
  if ! "$out/$name" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$out/$name-" "$corpus" >"$log" 2>&1; then
    cat "$log"
    echo "-- fuzz $name FAILED (crash input saved next to $log)"
    return 1
  fi
  grep -E '^(Done|stat::(number_of_executed_units|new_units_added|peak_rss_mb))' "$log"
}

services="$root/zedaz_music/src/services"
run_target id3_picture_fuzz "$root/tests/data/media" -I"$services" \
  "$root/tests/fuzz/id3_picture_fuzz.cpp" "$services/id3_picture.cpp"

qt_core=($(pkg-config --cflags --libs Qt6Core))
run_target music_json_fuzz "$root/tests/data/settings_json" -I"$services" -fPIC \
  "$root/tests/fuzz/music_json_fuzz.cpp" "$services/music_json.cpp" "${qt_core[@]}"

seeds="$out/tag_reader-seeds"
rm -rf "$seeds"; mkdir -p "$seeds"
# Each folder's files under a name of their own: the folders share names such as README.md.
for folder in media audio tags; do
  for file in "$root/tests/data/$folder"/*; do
    cp "$file" "$seeds/$folder-$(basename "$file")"
  done
done
qt_taglib=($(pkg-config --cflags --libs Qt6Core taglib))
run_target tag_reader_fuzz "$seeds" -I"$services" -fPIC \
  "$root/tests/fuzz/tag_reader_fuzz.cpp" "$services/tag_reader.cpp" "${qt_taglib[@]}"

qt_cache=($(pkg-config --cflags --libs Qt6Core Qt6Concurrent taglib sqlite3))
run_target tag_cache_row_fuzz "$root/tests/data/cache_rows" -I"$services" -fPIC \
  "$root/tests/fuzz/tag_cache_row_fuzz.cpp" "$services/tag_cache.cpp" "$services/song.cpp" \
  "$services/tag_reader.cpp" "${qt_cache[@]}"

run_target playlist_file_fuzz "$root/tests/data/playlists" -I"$services" -fPIC \
  "$root/tests/fuzz/playlist_file_fuzz.cpp" "$services/playlist_file.cpp" "${qt_core[@]}"
