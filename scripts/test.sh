#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, then builds and runs every test twice: once in a
# plain build and once under AddressSanitizer and UndefinedBehaviorSanitizer. Then the
# fuzz targets run for a bounded time. Any failure or sanitizer report fails the run.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"

export QT_QPA_PLATFORM=offscreen
jobs="$(nproc)"

echo "== plain build"
"$root/scripts/build.sh" "$root/build-test" -DZEDAZ_BENCH=ON
ctest --test-dir "$root/build-test" --output-on-failure -j "$jobs"

echo "== package (build, unpack into a fresh folder, start, validate)"
"$root/scripts/package.sh" "$root/build-test"

echo "== sanitizer build (address, undefined)"
BUILD_TYPE=Debug "$root/scripts/build.sh" "$root/build-asan" -DZEDAZ_SANITIZE=ON -DZEDAZ_BENCH=OFF
ctest --test-dir "$root/build-asan" --output-on-failure -j "$jobs"

if [[ -x "$root/scripts/fuzz.sh" ]]; then
  echo "== fuzzing"
  "$root/scripts/fuzz.sh"
fi
echo "== all tests passed"
