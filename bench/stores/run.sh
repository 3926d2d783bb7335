#!/bin/sh
# Builds and runs the store benchmark; prints `name: value unit` lines.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cd "$here/../../ui"
BENCH_OUT_DIR="$out" npx vite build --config "$here/vite.config.mjs" >/dev/null
node "$out/appendMessage.bench.mjs"
