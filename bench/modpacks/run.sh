#!/usr/bin/env bash
# A generated pack of 300 mods (60 MiB) from a loopback mirror (nginx): the launcher's install
# through its bridge, time to "done", beside aria2c with SHA-1 checks and the curl --parallel
# floor on the same file list, in interleaved rounds of the same run, at the same number of
# downloads at once; then the disk a second installation of the same pack adds, and an update
# that fails half-way and rolls back byte for byte. README.md has the figures.
#   bench/modpacks/run.sh [-n RUNS] [-j PARALLEL]   (after `scripts/deps.sh --bench`)
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
runs=5; parallel=16
while [ $# -gt 0 ]; do
  case "$1" in
    -n) runs=$2; shift 2;;
    -j) parallel=$2; shift 2;;
    *) echo "unknown argument: $1" >&2; exit 2;;
  esac
done
source_peers=${FERNWICK_PEERS_DIR:-$root/../shared/bench/peers}
work=${FERNWICK_BENCH_WORK:-/tmp/fw-modpack-bench}
build=${FERNWICK_BUILD_DIR:-build}
port=18771
url=http://127.0.0.1:$port

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j3 --target modpack_bench >/dev/null

rm -rf "$work"; mkdir -p "$work/peers"
cp "$source_peers/serve.sh" "$source_peers/nginx.conf.in" "$work/peers/"
python3 bench/modpacks/make_pack.py "$work/mirror" "$port" 300 60
"$work/peers/serve.sh" "$work/mirror" "$port" "$work/serve" >/dev/null 2>&1 & nginx_pid=$!
trap 'kill -QUIT $nginx_pid 2>/dev/null || true' EXIT
for _ in $(seq 50); do curl -sf -o /dev/null "$url/files/pack/pack-v1.mrpack" && break; sleep 0.1; done

# Each round times curl, aria2c and the launcher one after the other, each into a fresh folder,
# with the disk's write-back of the round before finished (sync) outside the timed part; the
# ratio is taken within each round and its median printed, so that a load that changes during
# the run weighs on both sides of a pair alike.
timed() {
  local target=$1; shift
  rm -rf "$target"; mkdir -p "$target"; sync
  local start end
  start=$(date +%s.%N); (cd "$target" && "$@") >/dev/null; end=$(date +%s.%N)
  echo "$end - $start" | bc
  rm -rf "$target"
}
median() { sort -n | sed -n "$(( (runs + 1) / 2 ))p"; }
: > "$work/rounds.txt"
for i in $(seq "$runs"); do
  floor=$(timed "$work/curl" curl --silent --show-error --no-progress-meter --fail --parallel \
    --parallel-max "$parallel" --create-dirs -K "$work/mirror/curl.cfg")
  aria2=$(timed "$work/aria2c" aria2c --no-conf --input-file="$work/mirror/aria2.txt" --dir=. \
    -j "$parallel" --max-connection-per-server=1 --split=1 --file-allocation=none \
    --auto-file-renaming=false --allow-overwrite=true --enable-http-keep-alive=true \
    --max-tries=1 --summary-interval=0 --show-console-readout=false --download-result=hide \
    --auto-save-interval=0 --console-log-level=error)
  rm -rf "$work/launcher-$i"; sync
  "$build/bench/modpacks/modpack_bench" "$url" "$work/launcher-$i" 1 "$parallel" install-only \
    > "$work/ours-$i.txt"
  ours=$(sed -n 's/^fernwick median \([0-9.]*\) s.*/\1/p' "$work/ours-$i.txt")
  rm -rf "$work/launcher-$i"
  printf '%s %s %s\n' "$floor" "$aria2" "$ours" >> "$work/rounds.txt"
  printf 'round %d: curl %.3f s, aria2c %.3f s, fernwick %.3f s, fernwick/curl %.2fx (load %s)\n' \
    "$i" "$floor" "$aria2" "$ours" "$(echo "$ours / $floor" | bc -l)" \
    "$(cut -d' ' -f1-3 /proc/loadavg)"
done

# The second installation, its disk and the failed update, once, after the timed rounds.
"$build/bench/modpacks/modpack_bench" "$url" "$work/launcher" 1 "$parallel" | tee "$work/ours.txt"

floor=$(awk '{print $1}' "$work/rounds.txt" | median)
aria2=$(awk '{print $2}' "$work/rounds.txt" | median)
ours=$(awk '{print $3}' "$work/rounds.txt" | median)
ratio=$(awk '{printf "%.4f\n", $3 / $1}' "$work/rounds.txt" | median)
aria2_ratio=$(awk '{printf "%.4f\n", $3 / $2}' "$work/rounds.txt" | median)

echo
echo "== 300 mods, 60 MiB, $parallel downloads at once (medians of $runs interleaved rounds)"
printf '  fernwick          %7.3f s   to "done", every file checked by its SHA-1 and on the disk\n' "$ours"
printf '  aria2c            %7.3f s   with SHA-1 checks, ratio %.2fx\n' "$aria2" "$aria2_ratio"
printf '  curl --parallel   %7.3f s   the floor (no checks, nothing flushed), ratio %.2fx   goal <= 1.3x\n' \
  "$floor" "$ratio"
echo "  (ratios: the median of the per-round ratios; load average at the end: $(cut -d' ' -f1-3 /proc/loadavg))"

awk '
  { size[NR] = $1 }
  END {
    printf "  disk: store %d KiB, first installation %d KiB more, second %d KiB more (%.2f%% of the pack; goal < 5%%)\n",
           size[1], size[2], size[3], 100 * size[3] / (size[1] + size[2])
  }' "$work/launcher/du.txt"
