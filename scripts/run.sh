#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the player and starts it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build" -DZEDAZ_TESTS=OFF -DZEDAZ_BENCH=OFF
exec "$root/build/host/zoriz_edevi_redoz_avediz" "$@"
