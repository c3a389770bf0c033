#!/usr/bin/env bash
# vostrel write against the floor of liblzf alone, whole processes side by side: the
# floor program compresses the same record bytes into blocks; `vostrel write` reads
# a numeric and a text file made by the project's writer (through ReadAlteryx) and
# writes them as .yxdb. Every round runs each command once (hyperfine), the order
# reversed every other round; a ratio is the median of its rounds' ratios. Then the
# peak memory of `write` at a small and a large record count.
#
#   bash bench/yxdb/write_compare.sh [BUILD_DIR]      (default: build)
#
# Environment:
#   ROUNDS=5                  paired rounds after one warm-up round
#   ONE_CPU=N                 the core of the one-thread runs (default: the last one)
#   CPUS=A-B                  the cores of the default-thread runs (default: the last five)
#   NUMERIC_RECORDS=5000000 TEXT_RECORDS=2000000   the files compared
#   SMALL_RECORDS=200000 LARGE_RECORDS=5000000     the files of the memory comparison
#   BENCH_DIR=/tmp/vostrel-compare                 where the input files are made (kept for reuse)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
script=write_compare.sh
PROGRAMS="vostrel yxdb_write_floor yxdb_bench_file"
source bench/yxdb/pairedruns.sh


echo "machine: $cores cores; one-thread runs on CPU $one, default-thread runs on CPUs $many; $rounds paired rounds"
echo

labels=("floor (liblzf compression, one core)" "write --threads 1 (one core)" "write (default threads)")

compare_layout() {
  local layout=$1 records=$2 file
  file=$(file_of "$layout" "$records")
  local -a commands=(
    "taskset -c $one $bin/yxdb_write_floor $file $work/floor.out"
    "taskset -c $one $bin/vostrel write $file -o $work/one.yxdb --threads 1"
    "taskset -c $many $bin/vostrel write $file -o $work/many.yxdb"
  )
  local n=${#commands[@]} i
  paired_rounds "$work/$layout.times"
  echo "== $layout: $records records, $(du -m "$file" | cut -f1) MB (medians)"
  for ((i = 0; i < n; ++i)); do
    printf '  %-42s %8.3f s\n' "${labels[$i]}" "$(awk -v c=$((i + 1)) '{ print $c }' "$work/$layout.times" | median)"
  done
}

# ratio LAYOUT A B TARGET TEXT: the median of the rounds' A/B (columns) against the target.
ratio() {
  local value verdict
  value=$(awk -v a="$2" -v b="$3" '{ print $a / $b }' "$work/$1.times" | median)
  verdict=$(awk -v v="$value" -v t="$4" 'BEGIN { print (v <= t ? "met" : "not met") }')
  printf '  %-7s %-50s %6.3f  (target <= %s: %s)\n' "$1" "$5" "$value" "$4" "$verdict"
}

compare_layout numeric "${NUMERIC_RECORDS:-5000000}"
compare_layout text "${TEXT_RECORDS:-2000000}"
echo
echo "== ratios (median of paired rounds)"
for layout in numeric text; do
  ratio $layout 2 1 1.5 "write --threads 1 / floor"
  ratio $layout 3 1 0.6 "write (default threads) / floor (one core)"
done
[ "$cores" -ge 4 ] || echo "  (fewer than 4 cores: the default-thread target is stated for 4 cores or more)"

echo
echo "== peak memory of write (numeric layout), kilobytes"
for records in "${SMALL_RECORDS:-200000}" "${LARGE_RECORDS:-5000000}"; do
  file=$(file_of numeric "$records")
  /usr/bin/time -f "%M" -o "$work/rss" "$bin/vostrel" write "$file" -o "$work/memory.yxdb" 2>/dev/null >/dev/null
  printf '  %9s records: %s KB\n' "$records" "$(cat "$work/rss")"
done
