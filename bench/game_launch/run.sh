#!/usr/bin/env bash
# The start-to-spawn benchmark beside its peer: game_launch_bench prepares and starts an installed
# version of 100 libraries (no network) and leaves it in the work folder; the npm launcher core
# (installed into the work folder, never into the tree) then starts the same files. Goal for our
# start command to the spawn of java: under 50 ms.
# Usage: bench/game_launch/run.sh [work folder, default /tmp/fernwick-launch-bench]
set -euo pipefail
cd "$(dirname "$0")/../.."
work=${1:-/tmp/fernwick-launch-bench}
build=${FERNWICK_BUILD_DIR:-build}
rm -rf "$work/installed"
mkdir -p "$work/installed" "$work/peer"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target game_launch_bench >/dev/null

FW_LAUNCH_BENCH_ROOT="$work/installed" "$build/bench/game_launch/game_launch_bench" \
  --benchmark_filter=StartCommandToJavaSpawn --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true

cp bench/game_launch/package.json bench/game_launch/peer_mclc.js "$work/peer/"
printf '#!/bin/sh\n[ "${1:-}" = "-version" ] && echo '\''openjdk version "17.0.15"'\'' >&2\nexit 0\n' \
  >"$work/peer/java"
chmod +x "$work/peer/java"
(cd "$work/peer" && npm install --no-audit --no-fund --silent >/dev/null)
node "$work/peer/peer_mclc.js" "$work/installed" "$work/peer/java" 20
