#!/usr/bin/env bash
# The launcher's install beside the peer installers, on the same mirror, server and verifier.
#   bench/download/run.sh [-n RUNS] [-p PEERS]
# Copies the peer harness (FERNWICK_PEERS_DIR, default ../shared/bench/peers beside the checkout) to a
# writable folder, builds fw_install, runs the harness with fw_install as the contender "fernwick"
# (built-in hosts pointed at the mirror through the host map), then prints our median beside the
# fastest verifying peer, aria2c and the curl --parallel floor of the same run, and times a second
# install of the same version into the same folder, counting the GETs the server saw.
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
cmake --build "$build" --target fw_install >/dev/null
bin=$(cd "$build/bench/download" && pwd)/fw_install

mkdir -p "$work"
if [ ! -f "$work/peers/run.sh" ]; then
  rm -rf "$work/peers"; cp -r "$source_peers" "$work/peers"; chmod -R u+w "$work/peers"
fi
contender="fernwick|$bin --manifest {manifest} --assets {assets} --libraries {libraries} --dir {target} --parallel 16 {version}"
"$work/peers/run.sh" -n "$runs" -p "$peers" -c "$contender" --work "$work/out" --port "$port"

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
checking = [p for p in names if p not in ("fernwick", "curl-z16") and verified(p) and median(p)]
best = min(checking, key=median) if checking else None
print("\n== fernwick beside the peers (medians of this run)")
print(f"  fernwick          {ours:7.3f} s   every file verified: {'yes' if verified('fernwick') else 'NO'}")
for label, peer, goal in (("fastest verifying", best, 0.5), ("aria2c", "aria2c-j16", None), ("curl floor", "curl-z16", 1.5)):
    m = median(peer) if peer else None
    if m:
        ratio = ours / m
        verdict = "" if goal is None else ("   goal <= %.1fx: %s" % (goal, "met" if ratio <= goal else "MISSED"))
        print(f"  {label:<17} {m:7.3f} s   ({peer}) ratio {ratio:5.2f}x{verdict}")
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
