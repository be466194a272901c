#!/usr/bin/env bash
# The content search benchmark: search_modifications through the bridge of the built launcher
# against the loopback fake with 50 ms of added latency (a first page, the same page from the
# cache, a version list) beside the npm Modrinth client (installed from this folder's lock file
# into the work folder, never into the tree), then one 20 MiB download with its SHA-1 beside curl
# and the SHA-1 of the same bytes on one core (content_download_bench, interleaved rounds;
# FERNWICK_DOWNLOAD_ROUNDS, default 15).
# Goals: a cached page under 5 ms, a first page within 10 ms of the latency, the download within
# 1.1x of its floor (the longer of curl's transfer and that hash).
# Usage: bench/content_search/run.sh [work folder, default /tmp/fernwick-search-bench]
set -euo pipefail
cd "$(dirname "$0")/../.."
work=${1:-/tmp/fernwick-search-bench}
build=${FERNWICK_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target content_search_bench content_download_bench >/dev/null

peer="$work/peer"
mkdir -p "$peer"
cp bench/content_search/package.json bench/content_search/package-lock.json \
  bench/content_search/peer.mjs "$peer/"
(cd "$peer" && npm ci --no-audit --no-fund --silent >/dev/null)
"$build/bench/content_search/content_search_bench" "$peer"
"$build/bench/content_search/content_download_bench" "${FERNWICK_DOWNLOAD_ROUNDS:-15}"
