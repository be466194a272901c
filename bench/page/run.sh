#!/usr/bin/env bash
# Builds the launcher and measures its page: bench/page/run.sh [runs] (default 5): the start-up
# and the first-screen bundle, every screen's first visit, and a game log streamed into it.
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/deps.sh
build=${FERNWICK_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target fernwick fake_game_jar
# The Node.js the build uses (fetched into the build folder when the system's is too old).
[ -x "$build/node/bin/node" ] && export PATH="$PWD/$build/node/bin:$PATH"
fernwick=$PWD/$build/src/app/fernwick
cd ui
node ../bench/page/page_bench.mjs "$fernwick" "${1:-5}"
node ../bench/page/route_bench.mjs "$fernwick" "${1:-5}"
node ../bench/page/log_bench.mjs "$fernwick" "$PWD/../$build/fake-game/fake-game.jar"
node ../bench/page/social_bench.mjs "$fernwick" "${1:-5}"
