#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test in parallel.
#   scripts/test.sh [ctest arguments]              the plain build in build/
#   scripts/test.sh --sanitize [ctest arguments]   AddressSanitizer and UndefinedBehaviorSanitizer
#                                                  build in build-sanitize/ (docs/testing.md)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
jobs=${FERNWICK_JOBS:-$(nproc)}
# One test per build job: more at once left the page flows and the window tests short of the
# cores their steps wait on (docs/building.md). FERNWICK_TEST_JOBS sets it apart.
test_jobs=${FERNWICK_TEST_JOBS:-$jobs}
if [ "${1:-}" = "--sanitize" ]; then
  shift
  exec bash scripts/sanitize.sh "$@"
fi
build=${FERNWICK_BUILD_DIR:-build}
# FERNWICK_BENCH=OFF leaves the benchmarks out of the build (.ci/run does: it runs none).
options=()
[ -z "${FERNWICK_BENCH:-}" ] || options+=(-DFERNWICK_BENCH="$FERNWICK_BENCH")
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFERNWICK_WERROR=ON "${options[@]}" >/dev/null
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" -j "$test_jobs" --output-on-failure --timeout 300 "$@"
