#!/usr/bin/env bash
# The content benchmarks: 300 real-sized jars (made by make_jars.py) listed cold and warm, the npm
# mod-metadata parser reading the same jars (the peer), and the disk that a second installation of
# the same mods costs when both are filled through the shared store (hard links).
# Usage: bench/content/run.sh [work folder, default /tmp/fernwick-bench]
set -euo pipefail
cd "$(dirname "$0")/../.."
work=${1:-/tmp/fernwick-bench}
build=${FERNWICK_BUILD_DIR:-build}
python3 bench/content/make_jars.py "$work/mods" 300
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target content_bench content_disk_bench >/dev/null

FERNWICK_BENCH_MODS="$work/mods" "$build/bench/content/content_bench"

"$build/bench/content/content_disk_bench" "$work/mods" "$work/disk"
# One du call counts every inode once, in argument order: what it shows for b is what the second
# installation adds to the disk.
du -sk "$work/disk/data" "$work/disk/a/mods" "$work/disk/b/mods" | awk '
  { size[NR] = $1; name[NR] = $2 }
  END {
    printf "store %d KiB, first installation %d KiB, second installation %d KiB (%.2f%% of the mods)\n",
           size[1], size[2], size[3], 100 * size[3] / size[1]
  }'

peer="$work/peer"
mkdir -p "$peer"
cp bench/content/package.json bench/content/peer.mjs "$peer/"
(cd "$peer" && npm install --no-audit --no-fund --silent >/dev/null)
node "$peer/peer.mjs" "$work/mods" 3
