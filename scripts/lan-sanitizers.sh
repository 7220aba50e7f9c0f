#!/usr/bin/env bash
# Builds and runs the LAN display tests under sanitizers, each in its own
# build folder:
#   build/lan-asan  AddressSanitizer + UndefinedBehaviorSanitizer, every LAN test
#   build/lan-tsan  ThreadSanitizer, every LAN test (the server tests are the
#                   concurrent ones: runtime workers, broadcasts from other
#                   threads, starts and stops)
# Usage: scripts/lan-sanitizers.sh [asan|tsan]...   (default: both)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
targets=(lan_display_unit_tests lan_display_server_tests)
kinds=("$@")
[ ${#kinds[@]} -eq 0 ] && kinds=(asan tsan)

run_kind() {
  local kind="$1" flags build
  case "$kind" in
    asan) flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -O1 -g" ;;
    tsan) flags="-fsanitize=thread -O1 -g" ;;
    *) echo "unknown sanitizer: $kind" >&2; return 2 ;;
  esac
  build="$root/build/lan-$kind"
  echo "== $kind: configure and build in $build"
  # Warnings are the plain build's job: under sanitizers GCC 12 reports
  # false "maybe uninitialized" inside the standard library.
  cmake -S "$root" -B "$build" -G Ninja -DCAISSE_WERROR=OFF \
    -DCMAKE_CXX_FLAGS="$flags -Wno-maybe-uninitialized" -DCMAKE_EXE_LINKER_FLAGS="${flags%% -O1*}" >/dev/null
  cmake --build "$build" --target "${targets[@]}"
  echo "== $kind: run"
  local -a wrap=()
  # TSan cannot map its shadow memory under the kernel's largest address
  # randomisation; running without randomisation is the usual way round.
  if [ "$kind" = tsan ] && command -v setarch >/dev/null; then wrap=(setarch "$(uname -m)" -R); fi
  ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" \
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" \
    "${wrap[@]}" ctest --test-dir "$build" -R '^lan_display_' --output-on-failure -j4 --timeout 120
}

for k in "${kinds[@]}"; do run_kind "$k"; done
