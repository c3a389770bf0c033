# What the benchmark scripts share, sourced after `cd` to the tree with `build`
# and `script` set: the checks, the cores of the runs, the input files made once,
# the paired rounds and the median. Expects PROGRAMS (the build's programs the
# script runs).
bin=$build/bin
for tool in hyperfine taskset /usr/bin/time awk; do
  command -v "$tool" >/dev/null || { echo "$script: $tool is missing (bash scripts/setup.sh installs it)" >&2; exit 1; }
done
for program in $PROGRAMS; do
  [ -x "$bin/$program" ] || { echo "$script: $bin/$program is missing: build first (bash scripts/build.sh)" >&2; exit 1; }
done

cores=$(nproc)
rounds=${ROUNDS:-5}
one=${ONE_CPU:-$((cores - 1))}
if [ -n "${CPUS:-}" ]; then
  many=$CPUS
elif [ "$cores" -ge 5 ]; then
  many="$((cores - 5))-$((cores - 1))"
else
  many="0-$((cores - 1))"
fi
dir=${BENCH_DIR:-/tmp/vostrel-compare}
mkdir -p "$dir"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The file of a layout and record count, made once; --e2 makes it in the e2 layout.
file_of() { # LAYOUT RECORDS [--e2]
  local path="$dir/$1-$2${3:+-e2}.yxdb"
  if [ ! -s "$path" ]; then
    echo "making $path" >&2
    "$bin/yxdb_bench_file" "$1" "$2" "$path" ${3:-}
  fi
  echo "$path"
}

# paired_rounds TIMES [CPU]: runs every command of the array `commands` once a round
# (hyperfine), the order reversed every other round, after a warm-up round that
# puts the files in the page cache. Each round adds a line to TIMES: the seconds of
# each command in the order of `commands`; with CPU, a line of the CPU seconds (user
# and system) each took. The fields are read from the end of hyperfine's lines,
# since a quoted command may hold commas.
paired_rounds() {
  local times=$1 cpu=${2:-/dev/null} n=${#commands[@]} round i
  : > "$times"
  [ "$cpu" = /dev/null ] || : > "$cpu"
  for ((round = 0; round <= rounds; ++round)); do
    local -a order=() ordered=()
    for ((i = 0; i < n; ++i)); do order+=($((round % 2 ? n - 1 - i : i))); done
    for i in "${order[@]}"; do ordered+=("${commands[$i]}"); done
    hyperfine -N --runs 1 --style none --export-csv "$work/round.csv" "${ordered[@]}" >/dev/null
    [ "$round" -eq 0 ] && continue
    awk -F, -v order="${order[*]}" -v cpu="$cpu" 'BEGIN { split(order, o, " ") }
      NR > 1 { t[o[NR - 1]] = $(NF - 6); c[o[NR - 1]] = $(NF - 3) + $(NF - 2) }
      END {
        line = ""; cpuLine = ""
        for (i = 0; i < length(o); ++i) { line = line (i ? " " : "") t[i]; cpuLine = cpuLine (i ? " " : "") c[i] }
        print line; print cpuLine >> cpu
      }' "$work/round.csv" >> "$times"
  done
}

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
