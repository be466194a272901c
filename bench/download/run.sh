#!/usr/bin/env bash
# The launcher's install beside the peer installers, on the same mirror, server and verifier.
#   bench/download/run.sh [-n RUNS] [-p PEERS]
# Copies the peer harness (FERNWICK_PEERS_DIR, default ../shared/bench/peers beside the checkout) to a
# writable folder, builds fw_install, runs the harness with fw_install as the contenders "fernwick"
# (16 parallel downloads) and "fernwick-p4" (4), built-in hosts pointed at the mirror through the
# host map, beside "curl-z4", the curl --parallel floor at 4 transfers; then prints our medians
# beside the fastest verifying peer, aria2c and the curl floor at the same number of transfers,
# and times a second install of the same version into the same folder, counting the GETs the
# server saw.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
runs=3; peers=xmcl-agent16,aria2c-j16,curl-z16
while [ $# -gt 0 ]; do
  case "$1" in
    -n) runs=$2; shift 2;;
    -p) peers=$2; shift 2;;
    *) echo "unknown argument: $1" >&2; exit 2;;
  esac
done
source_peers=${FERNWICK_PEERS_DIR:-$root/../shared/bench/peers}
work=${FERNWICK_BENCH_WORK:-/tmp/fw-download-bench}
build=${FERNWICK_BUILD_DIR:-build}
port=18765

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j3 --target fw_install >/dev/null
bin=$(cd "$build/bench/download" && pwd)/fw_install

mkdir -p "$work"
if [ ! -f "$work/peers/run.sh" ]; then
  rm -rf "$work/peers"; cp -r "$source_peers" "$work/peers"; chmod -R u+w "$work/peers"
fi
install="$bin --manifest {manifest} --assets {assets} --libraries {libraries} --dir {target}"
"$work/peers/run.sh" -n "$runs" -p "$peers" --work "$work/out" --port "$port" \
  -c "fernwick|$install --parallel 16 {version}" \
  -c "fernwick-p4|$install --parallel 4 {version}" \
  -c "curl-z4|env CURL_CFG=$work/out/curl.cfg CURL_Z=4 $work/peers/peer_curl.sh {url} {target} {version}"

results=$(ls -t "$work"/out/results-*.jsonl | head -1)
python3 - "$results" <<'PY'
import json, statistics, sys
runs = [json.loads(line) for line in open(sys.argv[1])]
def median(peer):
    walls = [r["wall_s"] for r in runs if r["peer"] == peer and r.get("exit") == 0]
    return statistics.median(walls) if walls else None
def verified(peer):
    return all(r.get("verify", {}).get("status") == "ok" for r in runs if r["peer"] == peer)
names = sorted({r["peer"] for r in runs if not r["peer"].startswith("floor:")})
ours = median("fernwick")
checking = [p for p in names if not p.startswith(("fernwick", "curl-z")) and verified(p) and median(p)]
best = min(checking, key=median) if checking else None
print("\n== fernwick beside the peers (medians of this run)")
for name, transfers in (("fernwick", 16), ("fernwick-p4", 4)):
    m = median(name)
    if m:
        print(f"  {name:<17} {m:7.3f} s   {transfers:2d} downloads, every file verified: {'yes' if verified(name) else 'NO'}")
for label, peer, goal in (("fastest verifying", best, 0.5), ("aria2c", "aria2c-j16", None)):
    m = median(peer) if peer else None
    if m and ours:
        verdict = "" if goal is None else ("   goal <= %.1fx: %s" % (goal, "met" if ours / m <= goal else "MISSED"))
        print(f"  {label:<17} {m:7.3f} s   ({peer}) ratio {ours / m:5.2f}x{verdict}")
for name, floor in (("fernwick", "curl-z16"), ("fernwick-p4", "curl-z4")):
    m, f = median(name), median(floor)
    if m and f:
        verdict = "met" if m / f <= 1.2 else "MISSED"
        print(f"  curl floor        {f:7.3f} s   ({floor}) {name} ratio {m / f:5.2f}x   goal <= 1.2x: {verdict}")
PY

# A second install into a folder that already holds the version: no GET, and quick.
run=$work/second; target=$run/target
rm -rf "$run"; mkdir -p "$run"
"$work/peers/serve.sh" /tmp/fw-mirror "$port" "$run/serve" >/dev/null 2>&1 & nginx_pid=$!
trap 'kill -QUIT $nginx_pid 2>/dev/null || true' EXIT
for _ in $(seq 50); do curl -sf -o /dev/null "http://127.0.0.1:$port/mirror.json" && break; sleep 0.1; done
url=http://127.0.0.1:$port
args=(--manifest "$url/mc/game/version_manifest_v2.json" --assets "$url/assets/objects" --libraries "$url/libraries"
      --dir "$target" --parallel 16 1.20.1)
"$bin" "${args[@]}"
: > "$run/serve/access.log"
start=$(date +%s.%N); "$bin" "${args[@]}"; end=$(date +%s.%N)
gets=$(grep -c " GET " "$run/serve/access.log" || true)
manifest_gets=$(grep -c "version_manifest" "$run/serve/access.log" || true)
printf '\n== second install of 1.20.1 into the same folder: %.3f s, %d GET(s) for the files (%d for the version list the driver reads first)\n' \
  "$(echo "$end - $start" | bc)" "$((gets - manifest_gets))" "$manifest_gets"
