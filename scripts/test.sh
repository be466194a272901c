#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test in parallel.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
build=${FERNWICK_BUILD_DIR:-build}
jobs=$(nproc)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFERNWICK_WERROR=ON >/dev/null
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 300 "$@"
