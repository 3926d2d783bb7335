#!/usr/bin/env bash
# Builds the service and the host units with AddressSanitizer and UndefinedBehaviorSanitizer
# in a folder of their own and runs their C++ tests. Any sanitizer report fails the run, also
# one from a service process a test started and whose exit the test did not look at: every
# report is written to a file, and the stage fails when one exists.
# `build` only builds, `run` only runs what was built; no argument does both.
set -uo pipefail
cd "$(dirname "$0")/.."
step=${1:-all}
SANITIZE_BUILD_DIR=${SANITIZE_BUILD_DIR:-build-asan}
JOBS=${JOBS:-$(nproc)}
# Only the C++ test programs and what they start: no window, no interface bundle beyond the
# asset table the host units pack.
targets=(host_unit_tests bridge_arguments_fuzz host_links_tests host_transfers_tests host_updater_tests
         quorvel-service quorvel-service-tests quorvel-service-voice-tests quorvel-service-json-fuzz)

if [[ $step != run ]]; then
  cmake -S . -B "$SANITIZE_BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE= -DQUORVEL_SANITIZE=ON >/dev/null || exit 1
  cmake --build "$SANITIZE_BUILD_DIR" -j "$JOBS" --target "${targets[@]}" || exit 1
fi
[[ $step == build ]] && exit 0

reports="$PWD/$SANITIZE_BUILD_DIR/sanitizer-reports"
rm -rf "$reports" && mkdir -p "$reports"
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1:log_path=$reports/asan"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$reports/ubsan"
status=0
# The bounded fuzz targets run a tenth of their normal rounds here: instrumented, the full count
# would cost minutes, and the uninstrumented stage already runs it.
ctest --test-dir "$SANITIZE_BUILD_DIR" --output-on-failure -j 2 -E '\.fuzz\.' || status=1
for fuzz in host/tests/bridge_arguments_fuzz service/quorvel-service-json-fuzz; do
  echo "fuzz: $fuzz"
  "$SANITIZE_BUILD_DIR/$fuzz" 20000 >/dev/null || status=1
done
if compgen -G "$reports/*" >/dev/null; then
  echo "sanitizer reports:"
  for report in "$reports"/*; do echo "--- $report"; cat "$report"; done
  status=1
fi
exit "$status"
