#!/usr/bin/env bash
# build.sh <build-dir> [cmake options...]: configures (once) and builds the project.
# Compiles through ccache where it is installed (scripts/setup.sh installs it): paths are taken
# relative to the checkout, so a fresh clone elsewhere, or a second build folder, reuses the
# objects of an earlier build; the precompiled headers are cached too.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="$1"; shift
launcher=()
if command -v ccache >/dev/null 2>&1; then
  ccache_run="env;CCACHE_BASEDIR=$root;CCACHE_NOHASHDIR=1;CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime;ccache"
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER="$ccache_run" -DCMAKE_C_COMPILER_LAUNCHER="$ccache_run")
fi
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "${launcher[@]}" "$@" >/dev/null
cmake --build "$dir" --parallel "$(nproc)"
