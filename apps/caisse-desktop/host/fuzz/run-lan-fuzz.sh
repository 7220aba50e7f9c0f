#!/usr/bin/env bash
# Builds the LAN display HTTP fuzz target (request head parser + router) with
# clang's libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer, then runs
# it for a bounded time. Needs the Debian packages clang-14 and libclang-rt-14-dev.
#
#   LAN_FUZZ_SECONDS=60 apps/caisse-desktop/host/fuzz/run-lan-fuzz.sh
#
# New corpus entries stay in a temporary folder; crashes go to build/lan-fuzz/artifacts/.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../../../.." && pwd)"
seconds="${LAN_FUZZ_SECONDS:-60}"
build="$root/build/lan-fuzz"

# Boost 1.74 only looks for coroutines the GCC way; clang 14 has them too.
# UBSan's "function" check is left out: with coverage on coroutines clang 14
# fails to assemble it ("Cannot represent a difference across sections").
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function -fno-sanitize-recover=undefined"
flags+=" -fno-omit-frame-pointer"
flags+=" -DBOOST_ASIO_HAS_CO_AWAIT=1 -DBOOST_ASIO_HAS_STD_COROUTINE=1"

cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCAISSE_LAN_FUZZ=ON >/dev/null
cmake --build "$build" --target lan_display_http_fuzz

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$build/artifacts"

exe="$build/apps/caisse-desktop/host/src/lan_display/lan_display_http_fuzz"
"$exe" -max_total_time="$seconds" -max_len=20000 -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$build/artifacts/" -print_final_stats=1 \
  "$work/corpus" "$here/corpus/lan_http"
