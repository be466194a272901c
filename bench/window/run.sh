#!/usr/bin/env bash
# Builds the launcher and measures its native window beside Chromium in app mode:
# bench/window/run.sh [runs] (default 5) [peer fernwick, measured in the same runs].
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/deps.sh
build=${FERNWICK_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target fernwick
cd ui
exec node ../bench/window/window_bench.mjs "$PWD/../$build/src/app/fernwick" "${1:-5}" ${2:+"$2"}
