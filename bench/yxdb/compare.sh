#!/usr/bin/env bash
# Whole processes side by side, as a user runs them: the liblzf floor program,
# `vostrel check` and `vostrel read` (CSV and JSON lines) on a numeric and a text
# file made by the project's writer. Every round runs each command once (hyperfine),
# the order reversed every other round; a ratio is the median of its rounds' ratios.
# Each command's CPU seconds beside its elapsed ones show what the threads cost.
# Then the peak memory of `check` and `read` at a small and a large record count.
#
#   bash bench/yxdb/compare.sh [BUILD_DIR]      (default: build)
#
# Environment:
#   ROUNDS=5                   paired rounds after one warm-up round
#   ONE_CPU=N                  the core of the one-core runs (default: the last one)
#   CPUS=A-B                   the cores of the default-thread runs (default: the last five)
#   NUMERIC_RECORDS=5000000 TEXT_RECORDS=2000000   the files compared
#   SMALL_RECORDS=200000 LARGE_RECORDS=5000000      the files of the memory comparison
#   BENCH_DIR=/tmp/vostrel-compare                  where the files are made (kept for reuse)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
script=compare.sh
PROGRAMS="vostrel yxdb_lzf_floor yxdb_bench_file"
source bench/yxdb/pairedruns.sh

if "$bin/vostrel" check --help 2>/dev/null | grep -q -- '--threads'; then
  one_thread=(--threads 1)
  threads_note="--threads 1"
else
  one_thread=()
  threads_note="without --threads, which this vostrel does not have: they are its default runs on one core"
fi
t1=${one_thread[*]:+ ${one_thread[*]}} # " --threads 1" or nothing

echo "machine: $cores cores; one-core runs on CPU $one, default-thread runs on CPUs $many; $rounds paired rounds"
echo "one-thread runs: $threads_note"
echo

names=(floor check1 check csv jsonl csv1 jsonl1)
labels=("floor (liblzf, one core)" "check$t1 (one core)" "check (default threads)"
        "read CSV (default threads)" "read JSONL (default threads)"
        "read CSV$t1 (one core)" "read JSONL$t1 (one core)")

compare_layout() {
  local layout=$1 records=$2 file
  file=$(file_of "$layout" "$records")
  local -a commands=(
    "taskset -c $one $bin/yxdb_lzf_floor $file"
    "taskset -c $one $bin/vostrel check $file$t1"
    "taskset -c $many $bin/vostrel check $file"
    "taskset -c $many $bin/vostrel read $file"
    "taskset -c $many $bin/vostrel read $file --format jsonl"
    "taskset -c $one $bin/vostrel read $file$t1"
    "taskset -c $one $bin/vostrel read $file --format jsonl$t1"
  )
  local n=${#commands[@]} i
  paired_rounds "$work/$layout.times" "$work/$layout.cpu"

  echo "== $layout: $records records, $(du -m "$file" | cut -f1) MB (medians: elapsed, and CPU of all threads)"
  for ((i = 0; i < n; ++i)); do
    printf '  %-42s %8.3f s  %8.3f s CPU\n' "${labels[$i]}" \
      "$(awk -v c=$((i + 1)) '{ print $c }' "$work/$layout.times" | median)" \
      "$(awk -v c=$((i + 1)) '{ print $c }' "$work/$layout.cpu" | median)"
  done
}

# ratio LAYOUT A B TARGET TEXT: the median of the rounds' A/B against the target.
ratio() {
  local a b value verdict
  a=$(index_of "$2"); b=$(index_of "$3")
  value=$(awk -v a=$((a + 1)) -v b=$((b + 1)) '{ print $a / $b }' "$work/$1.times" | median)
  verdict=$(awk -v v="$value" -v t="$4" 'BEGIN { print (v <= t ? "met" : "not met") }')
  printf '  %-7s %-58s %6.3f  (target <= %s: %s)\n' "$1" "$5" "$value" "$4" "$verdict"
}
index_of() { local i; for i in "${!names[@]}"; do if [ "${names[$i]}" = "$1" ]; then echo "$i"; fi; done; }

compare_layout numeric "${NUMERIC_RECORDS:-5000000}"
compare_layout text "${TEXT_RECORDS:-2000000}"

echo
echo "== ratios (median of paired rounds)"
for layout in numeric text; do
  if [ "$layout" = numeric ]; then c1=1.1 tn=0.6 r1=2.5; else c1=1.2 tn=0.7 r1=1.5; fi
  ratio $layout check1 floor $c1 "check$t1 / floor"
  ratio $layout check floor $tn "check (default threads) / floor (one core)"
  ratio $layout csv check 1.5 "read CSV / check (default threads)"
  ratio $layout jsonl check 1.5 "read JSONL / check (default threads)"
  ratio $layout csv1 check1 $r1 "read CSV$t1 / check$t1 (one core)"
  ratio $layout jsonl1 check1 $r1 "read JSONL$t1 / check$t1 (one core)"
done
[ "$cores" -ge 4 ] || echo "  (fewer than 4 cores: the default-thread targets are stated for 4 cores or more)"

# Peak resident memory of one run, in KiB.
peak_kib() {
  /usr/bin/time -f %M -o "$work/peak" taskset -c "$many" "$@" > /dev/null
  cat "$work/peak"
}

echo
small=${SMALL_RECORDS:-200000} large=${LARGE_RECORDS:-5000000}
echo "== peak memory (max RSS, default threads; target: the same at both sizes, under 64 MB)"
for layout in numeric text; do
  small_file=$(file_of $layout "$small") large_file=$(file_of $layout "$large")
  for job in check read; do
    s=$(peak_kib "$bin/vostrel" $job "$small_file") l=$(peak_kib "$bin/vostrel" $job "$large_file")
    awk -v layout=$layout -v job=$job -v s="$s" -v l="$l" -v sn="$small" -v ln="$large" 'BEGIN {
      printf "  %-7s %-5s %8.1f MB at %d records, %8.1f MB at %d records (%+.1f%%): %s\n", layout, job,
             s / 1024, sn, l / 1024, ln, 100 * (l - s) / s, (l < 65536 && s < 65536 ? "under 64 MB" : "over 64 MB") }'
  done
done

# The e2 layout, apart from everything above: only when asked (E2=1).
if [ "${E2:-0}" = 1 ]; then
  echo
  bash bench/yxdb/compare_e2.sh "$build"
fi
