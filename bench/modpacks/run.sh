#!/usr/bin/env bash
# A generated pack of 300 mods (60 MiB) from a loopback mirror (nginx): the launcher's install
# through its bridge, time to "done", beside aria2c with SHA-1 checks and the curl --parallel
# floor on the same file list in the same run, at the same number of downloads at once; then the
# disk a second installation of the same pack adds, and an update that fails half-way and rolls
# back byte for byte.
#   bench/modpacks/run.sh [-n RUNS] [-j PARALLEL]   (after `scripts/deps.sh --bench`)
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
runs=3; parallel=16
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

# The peers fetch the install's file list into a fresh folder each run.
peer_median() {
  local name=$1; shift
  local times=()
  for i in $(seq "$runs"); do
    local target=$work/$name-$i
    rm -rf "$target"; mkdir -p "$target"
    local start end
    start=$(date +%s.%N); (cd "$target" && "$@") >/dev/null; end=$(date +%s.%N)
    times+=("$(echo "$end - $start" | bc)")
    rm -rf "$target"
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p"
}
aria2=$(peer_median aria2c aria2c --no-conf --input-file="$work/mirror/aria2.txt" --dir=. \
  -j "$parallel" --max-connection-per-server=1 --split=1 --file-allocation=none \
  --auto-file-renaming=false --allow-overwrite=true --enable-http-keep-alive=true \
  --max-tries=1 --summary-interval=0 --show-console-readout=false --download-result=hide \
  --auto-save-interval=0 --console-log-level=error)
floor=$(peer_median curl curl --silent --show-error --no-progress-meter --fail --parallel --parallel-max "$parallel" \
  --create-dirs -K "$work/mirror/curl.cfg")

"$build/bench/modpacks/modpack_bench" "$url" "$work/launcher" "$runs" "$parallel" | tee "$work/ours.txt"
ours=$(sed -n 's/^fernwick median \([0-9.]*\) s.*/\1/p' "$work/ours.txt")

echo
echo "== 300 mods, 60 MiB, $parallel downloads at once (medians of $runs runs)"
printf '  fernwick          %7.3f s   to "done", every file checked by its SHA-1\n' "$ours"
printf '  aria2c            %7.3f s   with SHA-1 checks, ratio %.2fx\n' "$aria2" "$(echo "$ours / $aria2" | bc -l)"
printf '  curl --parallel   %7.3f s   the floor (no checks), ratio %.2fx   goal <= 1.5x\n' "$floor" \
  "$(echo "$ours / $floor" | bc -l)"

awk '
  { size[NR] = $1 }
  END {
    printf "  disk: store %d KiB, first installation %d KiB more, second %d KiB more (%.2f%% of the pack; goal < 5%%)\n",
           size[1], size[2], size[3], 100 * size[3] / (size[1] + size[2])
  }' "$work/launcher/du.txt"
