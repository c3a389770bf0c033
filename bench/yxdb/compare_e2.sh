#!/usr/bin/env bash
# The e2 layout's files side by side, apart from the classic comparisons of
# compare.sh: the e2 floor program (libsnappy alone), the format library reading
# every record (yxdb_e2_records, one core), and `vostrel check` where this vostrel
# reads e2 files. Paired rounds as in compare.sh (hyperfine, the order reversed
# every other round, a ratio the median of its rounds' ratios); then the peak
# memory of the reading at a small and a large record count.
#
#   bash bench/yxdb/compare_e2.sh [BUILD_DIR]   (default: build; E2=1 bash bench/yxdb/compare.sh runs it at its end)
#
# Environment: ROUNDS, ONE_CPU, CPUS, NUMERIC_RECORDS, TEXT_RECORDS, SMALL_RECORDS,
# LARGE_RECORDS, BENCH_DIR as compare.sh takes them.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
script=compare_e2.sh
PROGRAMS="yxdb_e2_floor yxdb_e2_records yxdb_bench_file"
source bench/yxdb/pairedruns.sh

echo "== e2 layout: $cores cores; one-core runs on CPU $one, default-thread runs on CPUs $many; $rounds paired rounds"
for layout in numeric text; do
  if [ "$layout" = numeric ]; then records=${NUMERIC_RECORDS:-5000000} c1=1.1 tn=0.6; else records=${TEXT_RECORDS:-2000000} c1=1.2 tn=0.7; fi
  file=$(file_of $layout "$records" --e2)
  labels=("e2 floor (libsnappy, one core)" "format library, every value (one core)")
  commands=("taskset -c $one $bin/yxdb_e2_floor $file" "taskset -c $one $bin/yxdb_e2_records $file")
  vostrel=0
  if [ -x "$bin/vostrel" ] && "$bin/vostrel" check "$file" --threads 1 >/dev/null 2>&1; then
    vostrel=1
    labels+=("check --threads 1 (one core)" "check (default threads)" "read CSV (default threads)")
    commands+=("taskset -c $one $bin/vostrel check $file --threads 1" "taskset -c $many $bin/vostrel check $file"
               "taskset -c $many $bin/vostrel read $file")
  fi
  n=${#commands[@]}
  paired_rounds "$work/times"
  echo "== e2 $layout: $records records, $(du -m "$file" | cut -f1) MB (medians)"
  for ((i = 0; i < n; ++i)); do
    printf '  %-42s %8.3f s\n' "${labels[$i]}" "$(awk -v c=$((i + 1)) '{ print $c }' "$work/times" | median)"
  done
  ratio() { awk -v a="$1" -v b="$2" '{ print $a / $b }' "$work/times" | median; }
  printf '  %-58s %6.3f\n' "format library / floor" "$(ratio 2 1)"
  if [ "$vostrel" = 1 ]; then
    printf '  %-58s %6.3f  (target <= %s)\n' "check --threads 1 / floor" "$(ratio 3 1)" "$c1"
    printf '  %-58s %6.3f  (target <= %s)\n' "check (default threads) / floor (one core)" "$(ratio 4 1)" "$tn"
    [ "$layout" = text ] && printf '  %-58s %6.3f  (target <= 1.5)\n' "read CSV / check (default threads)" "$(ratio 5 4)"
  else
    echo "  (this vostrel does not read e2 files: its rows are left out)"
  fi
done

small=${SMALL_RECORDS:-200000} large=${LARGE_RECORDS:-5000000}
echo "== e2 peak memory (max RSS; target: the same at both sizes, under 64 MB)"
for layout in numeric text; do
  small_file=$(file_of $layout "$small" --e2) large_file=$(file_of $layout "$large" --e2)
  jobs=("$bin/yxdb_e2_records")
  "$bin/vostrel" check "$small_file" >/dev/null 2>&1 && jobs+=("$bin/vostrel check" "$bin/vostrel read")
  for job in "${jobs[@]}"; do
    /usr/bin/time -f %M -o "$work/peak" taskset -c "$many" $job "$small_file" > /dev/null; s=$(cat "$work/peak")
    /usr/bin/time -f %M -o "$work/peak" taskset -c "$many" $job "$large_file" > /dev/null; l=$(cat "$work/peak")
    awk -v layout=$layout -v job="${job#"$bin"/}" -v s="$s" -v l="$l" -v sn="$small" -v ln="$large" 'BEGIN {
      printf "  %-7s %-22s %8.1f MB at %d records, %8.1f MB at %d records (%+.1f%%)\n", layout, job,
             s / 1024, sn, l / 1024, ln, 100 * (l - s) / s }'
  done
done
