#!/usr/bin/env bash
# The launcher's install beside the peer installers, on the same mirror, server and verifier.
#   bench/download/run.sh [-n RUNS] [-p PEERS] [-c CPUS] [-b LOOPS] [--port PORT]
# Copies the peer harness (FERNWICK_PEERS_DIR, default ../shared/bench/peers beside the checkout) to a
# writable folder, builds fw_install, runs the harness with fw_install as the contenders "fernwick"
# (16 parallel downloads) and "fernwick-p4" (4), built-in hosts pointed at the mirror through the
# host map, beside "curl-z4", the curl --parallel floor at 4 transfers; then prints our medians
# beside the fastest verifying peer, aria2c and the curl floor at the same number of transfers,
# our wall and CPU time over curl's round by round (the harness runs every contender once a
# round, in turn), and times a second install of the same version into the same folder, counting
# the GETs the server saw.
#   -c CPUS   pins the whole harness (nginx, every contender, the verifier) to these processors
#   -b LOOPS  keeps that many busy loops running on the same processors while the rounds run
#   --port    the mirror's port; another than 18765 gets a mirror and a work folder of its own
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
runs=3; peers=xmcl-agent16,aria2c-j16,curl-z16; cpus=""; loops=0; port=18765
while [ $# -gt 0 ]; do
  case "$1" in
    -n) runs=$2; shift 2;;
    -p) peers=$2; shift 2;;
    -c) cpus=$2; shift 2;;
    -b) loops=$2; shift 2;;
    --port) port=$2; shift 2;;
    *) echo "unknown argument: $1" >&2; exit 2;;
  esac
done
source_peers=${FERNWICK_PEERS_DIR:-$root/../shared/bench/peers}
suffix=$([ "$port" = 18765 ] || echo "-$port")
work=${FERNWICK_BENCH_WORK:-/tmp/fw-download-bench$suffix}
mirror=/tmp/fw-mirror$suffix
build=${FERNWICK_BUILD_DIR:-build}
pin=()
[ -z "$cpus" ] || pin=(taskset -c "$cpus")

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j3 --target fw_install >/dev/null
bin=$(cd "$build/bench/download" && pwd)/fw_install

mkdir -p "$work"
if [ ! -f "$work/peers/run.sh" ]; then
  rm -rf "$work/peers"; cp -r "$source_peers" "$work/peers"; chmod -R u+w "$work/peers"
fi

busy=()
stop_busy() {
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
  busy=()
}
trap stop_busy EXIT
for _ in $(seq "$loops"); do
  "${pin[@]}" sh -c 'while :; do :; done' &
  busy+=($!)
done
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
install="$bin --manifest {manifest} --assets {assets} --libraries {libraries} --dir {target}"
"${pin[@]}" "$work/peers/run.sh" -n "$runs" -p "$peers" --work "$work/out" --port "$port" \
  --mirror "$mirror" \
  -c "fernwick|$install --parallel 16 {version}" \
  -c "fernwick-p4|$install --parallel 4 {version}" \
  -c "curl-z4|env CURL_CFG=$work/out/curl.cfg CURL_Z=4 $work/peers/peer_curl.sh {url} {target} {version}"
load_after=$(cut -d' ' -f1-3 /proc/loadavg)
stop_busy

results=$(ls -t "$work"/out/results-*.jsonl | head -1)
python3 - "$results" "${cpus:-all}" "$loops" "$load_before" "$load_after" <<'PY'
import json, statistics, sys
runs = [json.loads(line) for line in open(sys.argv[1])]
cpus, loops, load_before, load_after = sys.argv[2:6]
def done(peer):
    return [r for r in runs if r["peer"] == peer and r.get("exit") == 0]
def median(peer):
    walls = [r["wall_s"] for r in done(peer)]
    return statistics.median(walls) if walls else None
def cpu(r):
    return r["user_s"] + r["sys_s"]
def verified(peer):
    return all(r.get("verify", {}).get("status") == "ok" for r in runs if r["peer"] == peer)
def per_round(name, floor, figure):
    ours = {r["run"]: figure(r) for r in done(name)}
    theirs = {r["run"]: figure(r) for r in done(floor)}
    ratios = [ours[k] / theirs[k] for k in ours if k in theirs and theirs[k] > 0]
    return statistics.median(ratios) if ratios else None, len(ratios)
names = sorted({r["peer"] for r in runs if not r["peer"].startswith("floor:")})
ours = median("fernwick")
checking = [p for p in names if not p.startswith(("fernwick", "curl-z")) and verified(p) and median(p)]
best = min(checking, key=median) if checking else None
print(f"\n== fernwick beside the peers (medians of this run; processors {cpus}, {loops} busy loop(s),"
      f" load average {load_before} before, {load_after} after)")
for name, transfers in (("fernwick", 16), ("fernwick-p4", 4)):
    m = median(name)
    if m:
        c = statistics.median(cpu(r) for r in done(name))
        print(f"  {name:<17} {m:7.3f} s, {c:6.3f} s CPU   {transfers:2d} downloads, every file verified: {'yes' if verified(name) else 'NO'}")
for label, peer, goal in (("fastest verifying", best, 0.5), ("aria2c", "aria2c-j16", None)):
    m = median(peer) if peer else None
    if m and ours:
        verdict = "" if goal is None else ("   goal <= %.1fx: %s" % (goal, "met" if ours / m <= goal else "MISSED"))
        print(f"  {label:<17} {m:7.3f} s   ({peer}) ratio {ours / m:5.2f}x{verdict}")
for name, floor in (("fernwick", "curl-z16"), ("fernwick-p4", "curl-z4")):
    m, f = median(name), median(floor)
    if not (m and f):
        continue
    wall, pairs = per_round(name, floor, lambda r: r["wall_s"])
    used, _ = per_round(name, floor, cpu)
    # With busy loops beside it, the install at 4 transfers is to keep within 5 % of curl.
    wall_goal = 1.05 if loops != "0" and name == "fernwick-p4" else 1.2
    c = statistics.median(cpu(r) for r in done(floor))
    print(f"  curl floor        {f:7.3f} s, {c:6.3f} s CPU   ({floor}) {name}, median of {pairs} rounds: "
          f"wall {wall:5.2f}x (goal <= {wall_goal}x: {'met' if wall <= wall_goal else 'MISSED'}), "
          f"CPU {used:5.2f}x (goal <= 1.5x: {'met' if used <= 1.5 else 'MISSED'})")
PY

# A second install into a folder that already holds the version: no GET, and quick.
run=$work/second; target=$run/target
rm -rf "$run"; mkdir -p "$run"
"$work/peers/serve.sh" "$mirror" "$port" "$run/serve" >/dev/null 2>&1 & nginx_pid=$!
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
