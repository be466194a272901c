#!/usr/bin/env bash
# Builds and runs the HTTP client benchmark: the shared client beside curl --parallel on the same
# loopback server and URL lists. Usage: bench/http/run.sh [rounds] (best of rounds, default 5).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${FERNWICK_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target http_bench
exec "$build/bench/http/http_bench" "$@"
