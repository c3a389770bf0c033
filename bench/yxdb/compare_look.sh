#!/usr/bin/env bash
# Looking before reading, as whole processes side by side: `vostrel read --limit`,
# `--columns` with one column of the numeric layout's seven, `--offset` near the
# end of a classic and of an e2 file, and `vostrel info` against `vostrel check`
# on many files. Every round runs each command once (hyperfine), the order
# reversed every other round; a ratio is the median of its rounds' ratios.
#
# One column is the Double d, the dearest to print, and the Byte y, the
# cheapest: what is left of `read --columns` is the expansion of every block,
# which no column choice skips in a classic file, and the chosen cells' text.
# The floor (every block read and expanded with liblzf) against `check` on one
# thread tells what the expansion alone costs.
#
#   bash bench/yxdb/compare_look.sh [BUILD_DIR]      (default: build)
#
# Environment:
#   ROUNDS=7                   paired rounds after one warm-up round
#   ONE_CPU=N                  the core of the one-thread runs (default: the last one)
#   CPUS=A-B                   the cores of the default-thread runs (default: the last five)
#   RECORDS=5000000            the numeric files' records
#   BENCH_DIR=/tmp/vostrel-compare   where the files are made (kept for reuse)
#   FIXTURES=/work/shared/fixtures   real files that info and check also take, where present
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
script=compare_look.sh
PROGRAMS="vostrel yxdb_bench_file yxdb_lzf_floor"
ROUNDS=${ROUNDS:-7}
source bench/yxdb/pairedruns.sh
records=${RECORDS:-5000000}
offset=$((records - 100000))
fixtures=${FIXTURES:-/work/shared/fixtures}

classic=$(file_of numeric "$records")
e2=$(file_of numeric "$records" --e2)
# Many files: the real ones, where present, and generated ones of both layouts.
many_files=()
if [ -d "$fixtures" ]; then
  while IFS= read -r f; do many_files+=("$f"); done < <(find "$fixtures" -name '*.yxdb' ! -name 'damaged*' | sort)
fi
for n in 1000 20000 200000; do
  for layout in numeric text; do
    many_files+=("$(file_of $layout $n)" "$(file_of $layout $n --e2)")
  done
done

names=(help limit read1 cols1 colsy1 floor1 check1 colscheck1 check offset e2offset info checkmany)
commands=(
  "taskset -c $many $bin/vostrel --help"
  "taskset -c $many $bin/vostrel read $classic --limit 100"
  "taskset -c $one $bin/vostrel read $classic --threads 1"
  "taskset -c $one $bin/vostrel read $classic --columns d --threads 1"
  "taskset -c $one $bin/vostrel read $classic --columns y --threads 1"
  "taskset -c $one $bin/yxdb_lzf_floor $classic"
  "taskset -c $one $bin/vostrel check $classic --threads 1"
  "taskset -c $one $bin/vostrel check $classic --columns d --threads 1"
  "taskset -c $many $bin/vostrel check $classic"
  "taskset -c $many $bin/vostrel check $classic --offset $offset --limit 10"
  "taskset -c $many $bin/vostrel check $e2 --offset $offset --limit 10"
  "taskset -c $many $bin/vostrel info ${many_files[*]}"
  "taskset -c $many $bin/vostrel check ${many_files[*]}"
)
n=${#commands[@]}
paired_rounds "$work/times"

index_of() { local i; for i in "${!names[@]}"; do if [ "${names[$i]}" = "$1" ]; then echo "$i"; fi; done; }
echo "machine: $cores cores; one-thread runs on CPU $one, default-thread runs on CPUs $many; $rounds paired rounds"
echo "files: $classic, $e2 ($records records each); info and check of ${#many_files[@]} files"
for ((i = 0; i < n; ++i)); do
  printf '  %-11s %8.4f s  %s\n' "${names[$i]}" "$(awk -v c=$((i + 1)) '{ print $c }' "$work/times" | median)" \
    "${commands[$i]:0:110}"
done
ratio() { # A B TARGET TEXT (TARGET -: none)
  local a b value
  a=$(index_of "$1"); b=$(index_of "$2")
  value=$(awk -v a=$((a + 1)) -v b=$((b + 1)) '{ print $a / $b }' "$work/times" | median)
  if [ "$3" = - ]; then
    printf '  %-62s %7.3f\n' "$4" "$value"
    return
  fi
  printf '  %-62s %7.3f  (target <= %s: %s)\n' "$4" "$value" "$3" \
    "$(awk -v v="$value" -v t="$3" 'BEGIN { print (v <= t ? "met" : "not met") }')"
}
echo "== ratios (median of paired rounds)"
ratio limit help 1.5 "read --limit 100 / --help"
ratio cols1 read1 0.35 "read --columns d / read, one thread"
ratio colsy1 read1 0.35 "read --columns y / read, one thread"
ratio colscheck1 check1 0.35 "check --columns d / check, one thread"
ratio floor1 check1 - "floor (liblzf expansion) / check, one thread"
ratio floor1 colscheck1 - "floor (liblzf expansion) / check --columns d, one thread"
ratio offset check 0.8 "classic check --offset $offset --limit 10 / check"
ratio e2offset help 1.5 "e2 check --offset $offset --limit 10 / --help"
ratio info checkmany 0.2 "info / check of the same ${#many_files[@]} files"
