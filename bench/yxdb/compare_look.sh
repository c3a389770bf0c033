#!/usr/bin/env bash
# Looking before reading, as whole processes side by side: `vostrel read --limit`,
# `--columns` with one column of the numeric layout's seven, `--offset` near the
# end of a classic and of an e2 file, and `vostrel info` against `vostrel check`
# on many files. Every round runs each command once (hyperfine), the order
# reversed every other round; a ratio is the median of its rounds' ratios.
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
bin=$build/bin
for tool in hyperfine taskset awk; do
  command -v "$tool" >/dev/null || { echo "compare_look.sh: $tool is missing (bash scripts/setup.sh installs it)" >&2; exit 1; }
done
for program in vostrel yxdb_bench_file; do
  [ -x "$bin/$program" ] || { echo "compare_look.sh: $bin/$program is missing: build first" >&2; exit 1; }
done

cores=$(nproc)
rounds=${ROUNDS:-7}
one=${ONE_CPU:-$((cores - 1))}
if [ -n "${CPUS:-}" ]; then many=$CPUS
elif [ "$cores" -ge 5 ]; then many="$((cores - 5))-$((cores - 1))"
else many="0-$((cores - 1))"; fi
records=${RECORDS:-5000000}
offset=$((records - 100000))
dir=${BENCH_DIR:-/tmp/vostrel-compare}
fixtures=${FIXTURES:-/work/shared/fixtures}
mkdir -p "$dir"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

file_of() { # LAYOUT RECORDS [--e2]
  local path="$dir/$1-$2${3:+-e2}.yxdb"
  if [ ! -s "$path" ]; then
    echo "making $path" >&2
    "$bin/yxdb_bench_file" "$1" "$2" "$path" ${3:-}
  fi
  echo "$path"
}
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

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

names=(help limit read1 cols1 check1 colscheck1 check offset e2offset info checkmany)
commands=(
  "taskset -c $many $bin/vostrel --help"
  "taskset -c $many $bin/vostrel read $classic --limit 100"
  "taskset -c $one $bin/vostrel read $classic --threads 1"
  "taskset -c $one $bin/vostrel read $classic --columns d --threads 1"
  "taskset -c $one $bin/vostrel check $classic --threads 1"
  "taskset -c $one $bin/vostrel check $classic --columns d --threads 1"
  "taskset -c $many $bin/vostrel check $classic"
  "taskset -c $many $bin/vostrel check $classic --offset $offset --limit 10"
  "taskset -c $many $bin/vostrel check $e2 --offset $offset --limit 10"
  "taskset -c $many $bin/vostrel info ${many_files[*]}"
  "taskset -c $many $bin/vostrel check ${many_files[*]}"
)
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
    END { line = ""; for (i = 0; i < length(o); ++i) line = line (i ? " " : "") t[i]; print line }' \
    "$work/round.csv" >> "$work/times"
done

index_of() { local i; for i in "${!names[@]}"; do if [ "${names[$i]}" = "$1" ]; then echo "$i"; fi; done; }
echo "machine: $cores cores; one-thread runs on CPU $one, default-thread runs on CPUs $many; $rounds paired rounds"
echo "files: $classic, $e2 ($records records each); info and check of ${#many_files[@]} files"
for ((i = 0; i < n; ++i)); do
  printf '  %-11s %8.4f s  %s\n' "${names[$i]}" "$(awk -v c=$((i + 1)) '{ print $c }' "$work/times" | median)" \
    "${commands[$i]:0:110}"
done
ratio() { # A B TARGET TEXT
  local a b value
  a=$(index_of "$1"); b=$(index_of "$2")
  value=$(awk -v a=$((a + 1)) -v b=$((b + 1)) '{ print $a / $b }' "$work/times" | median)
  printf '  %-62s %7.3f  (target <= %s: %s)\n' "$4" "$value" "$3" \
    "$(awk -v v="$value" -v t="$3" 'BEGIN { print (v <= t ? "met" : "not met") }')"
}
echo "== ratios (median of paired rounds)"
ratio limit help 1.5 "read --limit 100 / --help"
ratio cols1 read1 0.35 "read --columns d / read, one thread"
ratio colscheck1 check1 0.35 "check --columns d / check, one thread"
ratio offset check 0.8 "classic check --offset $offset --limit 10 / check"
ratio e2offset help 1.5 "e2 check --offset $offset --limit 10 / --help"
ratio info checkmany 0.2 "info / check of the same ${#many_files[@]} files"
