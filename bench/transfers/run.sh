#!/usr/bin/env bash
# Host-side decode cost of a 25 MB `fileBytes` argument: JSON array of numbers vs binary.
# Usage: bench/transfers/run.sh [bytes] [runs]
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR=${BUILD_DIR:-build}
cmake --build "$BUILD_DIR" --target transfers_bench >/dev/null
"$BUILD_DIR/host/transfers/transfers_bench" "$@"
