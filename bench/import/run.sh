#!/usr/bin/env bash
# The import benchmarks: detect_launchers over a home holding every launcher kind with 50
# instances each, and import_modpack_archive of a 5,000-entry, 300 MiB instance archive printed
# beside `unzip -q` and the npm peer @xmcl/unzip extracting the same archive in the same run.
# Usage: bench/import/run.sh [work folder, default /tmp/fernwick-import-bench]
set -euo pipefail
cd "$(dirname "$0")/../.."
work=${1:-/tmp/fernwick-import-bench}
build=${FERNWICK_BUILD_DIR:-build}
mkdir -p "$work"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target import_bench >/dev/null
archive="$work/pack.zip"
[ -f "$archive" ] || python3 bench/import/make_archive.py "$archive" 5000 300

"$build/bench/import/import_bench" detect "$work/detect"
"$build/bench/import/import_bench" archive "$archive" "$work/fernwick" 3

best=""
for _ in 1 2 3; do
  rm -rf "$work/unzip"
  start=$(date +%s%N)
  unzip -q -o "$archive" -d "$work/unzip"
  ms=$(( ($(date +%s%N) - start) / 1000000 ))
  if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
done
echo "unzip -q: $best ms (best of 3)"

# The peer's packages come from its lock file, into a copy outside the checkout.
peer="$work/peer"
mkdir -p "$peer"
cp bench/import/package.json bench/import/package-lock.json bench/import/peer.mjs "$peer/"
(cd "$peer" && npm ci --no-audit --no-fund --silent >/dev/null)
node "$peer/peer.mjs" "$archive" "$work/peer-out" 3
