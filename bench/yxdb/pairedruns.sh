# What compare.sh and write_compare.sh share, sourced after `cd` to the tree with
# `build` and `script` set: the checks, the cores of the runs, the input files made
# once, and the median. Expects PROGRAMS (the build's programs the script runs).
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

# The file of a layout and record count, made once.
file_of() {
  local path="$dir/$1-$2.yxdb"
  if [ ! -s "$path" ]; then
    echo "making $path" >&2
    "$bin/yxdb_bench_file" "$1" "$2" "$path"
  fi
  echo "$path"
}

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
