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
bin=$build/bin
for tool in hyperfine taskset /usr/bin/time awk; do
  command -v "$tool" >/dev/null || { echo "compare_e2.sh: $tool is missing (bash scripts/setup.sh installs it)" >&2; exit 1; }
done
for program in yxdb_e2_floor yxdb_e2_records yxdb_bench_file; do
  [ -x "$bin/$program" ] || { echo "compare_e2.sh: $bin/$program is missing: build first (bash scripts/build.sh)" >&2; exit 1; }
done
cores=$(nproc)
rounds=${ROUNDS:-5}
one=${ONE_CPU:-$((cores - 1))}
if [ -n "${CPUS:-}" ]; then many=$CPUS; elif [ "$cores" -ge 5 ]; then many="$((cores - 5))-$((cores - 1))"; else many="0-$((cores - 1))"; fi
dir=${BENCH_DIR:-/tmp/vostrel-compare}
mkdir -p "$dir"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

file_of() {
  local path="$dir/$1-$2-e2.yxdb"
  if [ ! -s "$path" ]; then
    echo "making $path" >&2
    "$bin/yxdb_bench_file" "$1" "$2" "$path" --e2
  fi
  echo "$path"
}
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "== e2 layout: $cores cores; one-core runs on CPU $one, default-thread runs on CPUs $many; $rounds paired rounds"
for layout in numeric text; do
  if [ "$layout" = numeric ]; then records=${NUMERIC_RECORDS:-5000000} c1=1.1 tn=0.6; else records=${TEXT_RECORDS:-2000000} c1=1.2 tn=0.7; fi
  file=$(file_of $layout "$records")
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
  : > "$work/times"
  for ((round = 0; round <= rounds; ++round)); do
    order=()
    for ((i = 0; i < n; ++i)); do order+=($((round % 2 ? n - 1 - i : i))); done
    ordered=()
    for i in "${order[@]}"; do ordered+=("${commands[$i]}"); done
    hyperfine -N --runs 1 --style none --export-csv "$work/round.csv" "${ordered[@]}" >/dev/null
    [ "$round" -eq 0 ] && continue
    awk -F, -v order="${order[*]}" 'BEGIN { split(order, o, " ") }
      NR > 1 { t[o[NR - 1]] = $(NF - 6) }
      END { line = ""; for (i = 0; i < length(o); ++i) line = line (i ? " " : "") t[i]; print line }' "$work/round.csv" >> "$work/times"
  done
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
  small_file=$(file_of $layout "$small") large_file=$(file_of $layout "$large")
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
