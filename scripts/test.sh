#!/usr/bin/env bash
# Runs every test: C++ units and service tests (ctest), interface units (Vitest), end-to-end
# tests against the real local service in Debian's Chromium, the host tests in a real WebKitGTK
# window under Xvfb (these two in a network namespace that has only loopback), and last the C++
# tests again, built with the address and undefined-behaviour sanitizers.
# Each stage prints its runner's own summary.
set -uo pipefail
cd "$(dirname "$0")/.."
# Plain output: CI reads the runners' own summary lines.
export NO_COLOR=1 FORCE_COLOR=0
BUILD_DIR=${BUILD_DIR:-build}
failed=()

# Each stage's heading carries the seconds the previous one took: CI's budget is the sum.
stage_started=$SECONDS
stage() {
  local took=$((SECONDS - stage_started))
  stage_started=$SECONDS
  echo; echo "==== $1 (previous stage: ${took} s)"
}

# The instrumented build starts at once, at the lowest priority, and the other stages run
# meanwhile: browsers, windows and services spend much of their time waiting on one another,
# and the build fills the idle core instead of adding its own minutes to the run.
sanitizer_log=$(mktemp)
nice -n 19 scripts/sanitizer-tests.sh build >"$sanitizer_log" 2>&1 &
sanitizer_build=$!

stage "C++ tests (ctest)"
ctest --test-dir "$BUILD_DIR" --output-on-failure -j 2 || failed+=(ctest)

stage "interface lint (layers and hook rules)"
(cd ui && npx eslint .) || failed+=(lint)

stage "interface unit tests (vitest)"
(cd ui && npx vitest run) || failed+=(vitest)

if [[ -f ui/vitest.e2e.config.ts ]]; then
  stage "end-to-end tests (service + Chromium)"
  (cd ui && ../scripts/with-loopback-only.sh npx vitest run --config vitest.e2e.config.ts) || failed+=(e2e)
fi

stage "host tests in a real window (Xvfb)"
scripts/with-loopback-only.sh scripts/with-desktop-session.sh node --test --test-reporter=spec host/tests/gui/ || failed+=(host-gui)

stage "C++ tests under AddressSanitizer and UndefinedBehaviorSanitizer (own build folder)"
if wait "$sanitizer_build"; then
  tail -n 3 "$sanitizer_log"
  scripts/sanitizer-tests.sh run || failed+=(sanitizers)
else
  cat "$sanitizer_log"
  failed+=(sanitizers)
fi
rm -f "$sanitizer_log"

echo
echo "last stage: $((SECONDS - stage_started)) s; all stages: ${SECONDS} s"
if ((${#failed[@]})); then
  echo "FAILED stages: ${failed[*]}"
  exit 1
fi
echo "all test stages passed"
