#!/usr/bin/env bash
# Runs a command inside a private D-Bus session with its own unlocked keyring
# (gnome-keyring-daemon, Secret Service only). HOME and the XDG folders point at
# a temporary folder, so the user's keyrings and files are never touched.
#
#   scripts/with-keyring.sh COMMAND [ARGS...]
#
# The exit status is the command's.
set -euo pipefail
# Turn a termination into a normal exit so the clean-up traps still run.
trap 'exit 130' INT
trap 'exit 143' TERM

if [[ $# -eq 0 ]]; then
  echo "with-keyring: usage: $0 COMMAND [ARGS...]" >&2
  exit 2
fi

for tool in dbus-run-session dbus-send gnome-keyring-daemon; do
  if ! command -v "$tool" >/dev/null; then
    echo "with-keyring: $tool not found (packages dbus, gnome-keyring)" >&2
    exit 2
  fi
done

if [[ "${CAISSE_WITH_KEYRING_INSIDE:-}" != 1 ]]; then
  home=$(mktemp -d "${TMPDIR:-/tmp}/caisse-keyring.XXXXXX")
  trap 'rm -rf "$home"' EXIT
  mkdir -p "$home/data" "$home/config" "$home/cache" "$home/run"
  chmod 700 "$home/run"
  status=0
  env HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
    XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/run" \
    CAISSE_WITH_KEYRING_INSIDE=1 \
    dbus-run-session -- "$0" "$@" || status=$?
  exit "$status"
fi

# Inside the private session: a throwaway keyring unlocked with a throwaway
# password. The daemon stays in the foreground so it can be stopped by its id.
unset CAISSE_WITH_KEYRING_INSIDE
printf '%s' "caisse-test-keyring" |
  gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null &
daemon=$!
stop_daemon() {
  kill "$daemon" 2>/dev/null || true
  wait "$daemon" 2>/dev/null || true
}
trap stop_daemon EXIT

# Wait for the Secret Service name; a call made before would let D-Bus
# activate a second daemon with a locked keyring.
secrets_up() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
    grep -q 'boolean true'
}
for _ in $(seq 100); do
  secrets_up && break
  if ! kill -0 "$daemon" 2>/dev/null; then
    echo "with-keyring: gnome-keyring-daemon exited before serving secrets" >&2
    exit 2
  fi
  sleep 0.05
done
if ! secrets_up; then
  echo "with-keyring: the Secret Service did not appear within 5 s" >&2
  exit 2
fi

status=0
"$@" || status=$?
exit "$status"
