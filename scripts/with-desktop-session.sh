#!/usr/bin/env bash
# Runs a command inside a private desktop session: a virtual X display, its own D-Bus session
# bus, an unlocked keyring, and temporary XDG folders, so window tests never touch the user's
# own desktop and leave nothing running behind.
set -euo pipefail
if [[ -z "${QUORVEL_IN_DESKTOP_SESSION:-}" ]]; then
  export QUORVEL_IN_DESKTOP_SESSION=1
  session_root=$(mktemp -d /tmp/quorvel-session.XXXXXX)
  trap 'rm -rf "$session_root"' EXIT
  export XDG_DATA_HOME="$session_root/data" XDG_CONFIG_HOME="$session_root/config" \
         XDG_CACHE_HOME="$session_root/cache" XDG_RUNTIME_DIR="$session_root/runtime"
  mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  status=0
  xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- "$0" "$@" || status=$?
  exit "$status"
fi
# Inside the bus: unlock a fresh keyring for the Secret Service.
eval "$(echo -n quorvel-test | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null | sed 's/^/export /')" || true
exec "$@"
