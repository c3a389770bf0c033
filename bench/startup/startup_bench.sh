#!/usr/bin/env bash
# Start-up cost of the vostrel command, whole processes side by side in one
# hyperfine run on one pinned core: `vostrel --help`, and `vostrel check` of a
# tiny file, against startup_floor, which opens and reads the same file, and
# startup_linked_only, which only links the host's core library.
# Prints the median of each and its ratio to the floor.
set -euo pipefail
bin="$(cd "$(dirname "$0")" && pwd)"
core="${VOSTREL_BENCH_CORE:-2}"
runs="${VOSTREL_BENCH_RUNS:-300}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin/vostrel" sample "$work/tiny.yxdb" 2>/dev/null
echo "cores: $(nproc); pinned to core $core; $runs runs each"
taskset -c "$core" hyperfine -N --warmup 20 --runs "$runs" --export-json "$work/times.json" --style none \
  -n "floor: open and read" "$bin/startup_floor $work/tiny.yxdb" \
  -n "linking the host library only" "$bin/startup_linked_only" \
  -n "vostrel --help" "$bin/vostrel --help" \
  -n "vostrel check tiny.yxdb" "$bin/vostrel check $work/tiny.yxdb" >/dev/null 2>&1
python3 - "$work/times.json" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
floor = results[0]["median"]
for r in results:
    name = r["command"]
    print(f"{name:<32} median {r['median'] * 1000:6.2f} ms   {r['median'] / floor:5.1f} x the floor")
PY
