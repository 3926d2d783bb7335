#!/usr/bin/env bash
# Starts the local service on loopback with its data in the user's data folder, then opens the
# desktop window connected to it. Without a display, serves the browser version instead.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
PORT=${QUORVEL_PORT:-47615}
DATA_DIR=${QUORVEL_DATA_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/quorvel-service}
mkdir -p "$DATA_DIR"

LIVEKIT_BIN=.tools/bin/livekit-server
LIVEKIT_PORT=${QUORVEL_LIVEKIT_PORT:-7880}

service_pid=""
livekit_pid=""
stop_children() {
  for pid in $service_pid $livekit_pid; do
    if kill -0 "$pid" 2>/dev/null; then
      kill -TERM "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
    fi
  done
}
trap stop_children EXIT
trap 'exit 0' INT TERM

# Voice: a LiveKit server on loopback with a key and secret made on first run and kept private
# in the data folder; its webhooks tell the service who is in which voice channel.
voice_flags=()
if [[ -x $LIVEKIT_BIN ]]; then
  keys="$DATA_DIR/livekit-keys"
  if [[ ! -s $keys ]]; then
    (umask 077 && printf 'quorvel%s: %s\n' "$(head -c 6 /dev/urandom | od -An -tx1 | tr -d ' \n')" \
      "$(head -c 32 /dev/urandom | base64 | tr -d '/+=\n')" > "$keys")
  fi
  chmod 600 "$keys"
  key=$(sed -n 's/^\([^:#][^:]*\):.*/\1/p' "$keys" | head -n 1)
  cat > "$DATA_DIR/livekit.yaml" <<YAML
port: $LIVEKIT_PORT
bind_addresses: [127.0.0.1]
rtc: {tcp_port: $((LIVEKIT_PORT + 1)), udp_port: $((LIVEKIT_PORT + 2)), node_ip: 127.0.0.1, use_external_ip: false, enable_loopback_candidate: true}
key_file: $keys
room: {auto_create: true, empty_timeout: 60, enable_remote_unmute: true}
webhook: {api_key: $key, urls: ['http://127.0.0.1:$PORT/livekit/webhook']}
YAML
  "$LIVEKIT_BIN" --config "$DATA_DIR/livekit.yaml" >"$DATA_DIR/livekit.log" 2>&1 &
  livekit_pid=$!
  voice_flags=(--livekit-url "ws://127.0.0.1:$LIVEKIT_PORT" --livekit-keys "$keys")
  [[ -f $DATA_DIR/ice-servers.json ]] && voice_flags+=(--ice-servers "$DATA_DIR/ice-servers.json")
  echo "voice: LiveKit on ws://127.0.0.1:$LIVEKIT_PORT (log in $DATA_DIR/livekit.log)"
else
  echo "voice is off: the LiveKit server ($LIVEKIT_BIN) is not built; scripts/install-deps.sh builds it"
fi

"$BUILD_DIR/service/quorvel-service" --listen 127.0.0.1 --port "$PORT" \
  --data-dir "$DATA_DIR" --release-dir "$DATA_DIR/releases" --web-root ui/dist "${voice_flags[@]}" &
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
