#!/usr/bin/env bash
# Runs a command on a private X display (Xvfb) with a small window manager,
# so windows can be maximized as on a real desktop.
set -euo pipefail
if [[ "${CAISSE_XVFB_INSIDE:-}" != 1 ]]; then
  CAISSE_XVFB_INSIDE=1 exec xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp" "$0" "$@"
fi
unset CAISSE_XVFB_INSIDE
wm=""
if command -v openbox >/dev/null; then
  openbox >/dev/null 2>&1 &
  wm=$!
  sleep 0.3
fi
status=0
"$@" || status=$?
[[ -n "$wm" ]] && kill "$wm" 2>/dev/null
exit "$status"
