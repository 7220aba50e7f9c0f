#!/usr/bin/env bash
# Runs a command in a network namespace of its own with only loopback up, so
# fixed ports (the stand-ins' 3333 and 9000) never meet a running till or a
# parallel run, and nothing the command starts can reach another address.
#
#   scripts/private-net.sh COMMAND [ARGS...]
set -euo pipefail
if [[ "${CAISSE_PRIVATE_NET_INSIDE:-}" != 1 ]]; then
  # Root makes the namespace directly; anyone else through a user namespace.
  flags=(-n)
  [[ $EUID -ne 0 ]] && flags=(-r -n)
  CAISSE_PRIVATE_NET_INSIDE=1 exec unshare "${flags[@]}" "$0" "$@"
fi
unset CAISSE_PRIVATE_NET_INSIDE
ip link set lo up
exec "$@"
