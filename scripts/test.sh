#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, then builds and runs every test twice: once in a
# plain build and once under AddressSanitizer and UndefinedBehaviorSanitizer. Then the
# fuzz targets run for a bounded time. Any failure or sanitizer report fails the run.
# Each step's wall and CPU time is printed as it ends, and all of them at the end.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export QT_QPA_PLATFORM=offscreen
jobs="$(nproc)"

# CPU seconds (user + system) of every child waited for so far. `times` must run in this
# shell: in a command substitution's subshell it would count that subshell's children.
times_file="$(mktemp)"
children_cpu() {
  times >"$times_file"
  children_cpu_now="$(tail -n1 "$times_file" | awk '
    function seconds(t,   p) { split(t, p, /[ms]/); return p[1] * 60 + p[2] }
    { printf "%.1f", seconds($1) + seconds($2) }')"
}
steps=()
started="$(date +%s)"
# step <name> <command...>: runs one step and notes its times.
step() {
  local name="$1"; shift
  echo "== $name"
  local wall0 cpu0 wall cpu
  wall0="$(date +%s)"; children_cpu; cpu0="$children_cpu_now"
  "$@"
  wall=$(($(date +%s) - wall0)); children_cpu
  cpu="$(awk -v a="$children_cpu_now" -v b="$cpu0" 'BEGIN { printf "%.0f", a - b }')"
  steps+=("$(printf '%-16s %5d s wall %6d s CPU' "$name" "$wall" "$cpu")")
  echo "== $name took ${wall} s (${cpu} s CPU)"
}
summary() {
  echo "== step times"
  printf '   %s\n' "${steps[@]}"
  printf '   %-16s %5d s wall\n' total "$(($(date +%s) - started))"
  rm -f "$times_file"
}
trap summary EXIT

step setup "$root/scripts/setup.sh"
# Line tables are all the tests' stack traces and the sanitizers' reports need; full debug
# information would cost a fifth more compile time and much more link time.
step "plain build" "$root/scripts/build.sh" "$root/build-test" -DZEDAZ_BENCH=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
step "plain tests" ctest --test-dir "$root/build-test" --output-on-failure -j "$jobs"
# Builds the Debian package, unpacks it into a fresh folder, starts and validates it.
step package "$root/scripts/package.sh" "$root/build-test"
BUILD_TYPE=Debug step "sanitizer build" "$root/scripts/build.sh" "$root/build-asan" \
  -DZEDAZ_SANITIZE=ON -DZEDAZ_BENCH=OFF -DCMAKE_CXX_FLAGS_DEBUG="-g1"
step "sanitizer tests" ctest --test-dir "$root/build-asan" --output-on-failure -j "$jobs"
step fuzzing "$root/scripts/fuzz.sh"
echo "== all tests passed"
