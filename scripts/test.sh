#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test in parallel.
#   scripts/test.sh [ctest arguments]              the plain build in build/
#   scripts/test.sh --sanitize [ctest arguments]   AddressSanitizer and UndefinedBehaviorSanitizer
#                                                  build in build-sanitize/ (docs/testing.md)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
jobs=${FERNWICK_JOBS:-$(nproc)}
# Most tests wait on processes, sockets and the page's browser: three at once per build job keep
# the cores busy (docs/building.md). FERNWICK_TEST_JOBS sets it apart from the build's jobs.
test_jobs=${FERNWICK_TEST_JOBS:-$((jobs * 3))}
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
