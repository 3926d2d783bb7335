#!/usr/bin/env bash
# Starts the local service on loopback with its data in the user's data folder, then opens the
# desktop window connected to it. Without a display, serves the browser version instead.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
PORT=${QUORVEL_PORT:-47615}
DATA_DIR=${QUORVEL_DATA_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/quorvel-service}
mkdir -p "$DATA_DIR"

service_pid=""
stop_service() {
  if [[ -n $service_pid ]] && kill -0 "$service_pid" 2>/dev/null; then
    kill -TERM "$service_pid" 2>/dev/null || true
    wait "$service_pid" 2>/dev/null || true
  fi
}
trap stop_service EXIT
trap 'exit 0' INT TERM

"$BUILD_DIR/service/quorvel-service" --listen 127.0.0.1 --port "$PORT" \
  --data-dir "$DATA_DIR" --release-dir "$DATA_DIR/releases" --web-root ui/dist &
service_pid=$!
for _ in $(seq 100); do
  if curl -fsS -o /dev/null "http://127.0.0.1:$PORT/api/legal/catalog" 2>/dev/null; then break; fi
  kill -0 "$service_pid" 2>/dev/null || { echo "the local service did not start (is port $PORT free?)" >&2; exit 1; }
  sleep 0.1
done
echo "local service: http://127.0.0.1:$PORT (data in $DATA_DIR)"

if [[ -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ]]; then
  echo "opening the Quorvel window"
  QUORVEL_API_ORIGIN="http://127.0.0.1:$PORT" "$BUILD_DIR/quorvel" "$@" || true
else
  echo "No display found: the desktop window needs a graphical session."
  echo "Serving the browser version instead: open http://127.0.0.1:$PORT/ in a browser. Ctrl+C stops it."
  wait "$service_pid"
fi
