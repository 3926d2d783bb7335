#!/usr/bin/env bash
# Runs a command in a network namespace that has only loopback, so nothing a test starts (the
# service, LiveKit, browsers, WebRTC peers) can reach or be reached from another network.
# As root a plain network namespace; otherwise one inside a user namespace.
set -euo pipefail
if [[ ${QUORVEL_LOOPBACK_ONLY:-} == 1 ]]; then exec "$@"; fi
flags=(-n)
[[ $(id -u) -eq 0 ]] || flags=(-r -n)
exec unshare "${flags[@]}" -- env QUORVEL_LOOPBACK_ONLY=1 bash -c 'ip link set lo up && exec "$@"' bash "$@"
