#!/usr/bin/env bash
# Builds the update check benchmark optimised (build/updater-bench) and runs it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$root/build/updater-bench"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "${CAISSE_JOBS:-4}" --target updater_manifest_bench
"$build/apps/caisse-desktop/host/src/updater/updater_manifest_bench"
