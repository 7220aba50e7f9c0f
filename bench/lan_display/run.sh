#!/usr/bin/env bash
# Builds the LAN display benchmark optimised (build/lan-bench) and runs it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$root/build/lan-bench"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target lan_display_bench
"$build/apps/caisse-desktop/host/src/lan_display/lan_display_bench"
