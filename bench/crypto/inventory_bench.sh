#!/usr/bin/env bash
# vostrel certs on Debian's CA bundle (one row per certificate) with and without
# --inventory, whole processes, paired: each round runs every command once, in
# an order that alternates, and the ratio of a round's times is taken. Prints
# the median time of each and the median of the paired ratios to the run
# without the inventory, and to inventory_floor (parsing and verifying alone).
set -euo pipefail
bin="$(cd "$(dirname "$0")" && pwd)"
runs="${VOSTREL_BENCH_RUNS:-60}"
folder=/usr/share/ca-certificates/mozilla
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat "$folder"/*.crt >"$work/bundle.pem"
echo "cores: $(nproc); $runs paired rounds; $(ls "$folder"/*.crt | wc -l) certificates"
python3 - "$runs" "$bin" "$work/bundle.pem" <<'PY'
import statistics, subprocess, sys, time
runs, bin, bundle = int(sys.argv[1]), sys.argv[2], sys.argv[3]
certs = [f"{bin}/vostrel", "certs", "--pem", bundle, "--format", "csv", "-o", "/dev/null"]
commands = {
    "certs": certs,
    "certs --inventory": certs + ["--inventory"],
    "certs --inventory --trust bundle": certs + ["--inventory", "--trust", bundle],
    "certs --inventory --each --audit": certs + ["--inventory", "--each", "--audit"],
    "floor: parse and verify": [f"{bin}/inventory_floor", bundle],
}
names = list(commands)
times = {name: [] for name in names}
for _ in range(3):
    for name in names:
        subprocess.run(commands[name], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
for round in range(runs):
    order = names if round % 2 == 0 else list(reversed(names))
    for name in order:
        start = time.perf_counter()
        subprocess.run(commands[name], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        times[name].append(time.perf_counter() - start)
base = times["certs"]
floor = times["floor: parse and verify"]
for name in names:
    ratio = statistics.median(t / b for t, b in zip(times[name], base))
    over_floor = statistics.median(t / f for t, f in zip(times[name], floor))
    print(f"{name:<36} median {statistics.median(times[name]) * 1000:7.2f} ms   "
          f"{ratio:5.2f} x certs   {over_floor:5.2f} x the floor")
PY
