#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS (default 60)
# on its seeds: the reader on a sample and the real .yxdb files, the extractor
# on Debian's CA certificates, the text decoder on the real files' bytes, the
# table writer's cell texts against the forms they replace, the LZF decoder on
# blocks compressed from varied data and the real files' blocks; the e2
# layout's reading on the real e2 files and small benchmark files of that
# layout; the shape converter from nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
jobs=$(nproc)
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOSTREL_FUZZ=ON -DVOSTREL_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"$jobs" --target yxdb_reader_fuzz crypto_cell_fuzz detected_text_fuzz table_cell_fuzz \
  lzf_decompress_fuzz lzf_fuzz_seeds shape_geojson_fuzz e2_reader_fuzz
export QT_QPA_PLATFORM=offscreen LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp"

# The first folder of each run collects what the fuzzer finds; the others are read-only seeds.
corpus=build-fuzz/corpus
mkdir -p "$corpus/yxdb" "$corpus/crypto" "$corpus/text" "$corpus/table" "$corpus/lzf-seeds" "$corpus/shapes" \
  "$corpus/e2" "$corpus/e2-seeds"
build/bin/vostrel sample "$corpus/yxdb/sample.yxdb"
seeds=()
[ -d ../shared/fixtures/yxdb ] && seeds+=(../shared/fixtures/yxdb)
yxdbFiles=()
[ -d ../shared/fixtures/yxdb ] && yxdbFiles+=(../shared/fixtures/yxdb/*.yxdb)
build-fuzz/bin/lzf_fuzz_seeds "$corpus/lzf-seeds" "$corpus/yxdb/sample.yxdb" "${yxdbFiles[@]}"
mkdir -p "$corpus/lzf"
build/bin/yxdb_bench_file text 40 "$corpus/e2-seeds/text.yxdb" --e2
build/bin/yxdb_bench_file numeric 40 "$corpus/e2-seeds/numeric.yxdb" --e2
e2Seeds=("$corpus/e2-seeds")
[ -d ../shared/fixtures/e2 ] && e2Seeds+=(../shared/fixtures/e2)

# The targets run side by side, so the whole pass takes SECONDS whatever their number.
fuzz() {
  local name=$1 maxLen=$2
  shift 2
  build-fuzz/bin/"$name" -max_total_time="$seconds" -max_len="$maxLen" -timeout=10 -print_final_stats=1 \
    "$@" 2>"build-fuzz/$name.log"
}
names=(yxdb_reader_fuzz crypto_cell_fuzz detected_text_fuzz table_cell_fuzz lzf_decompress_fuzz shape_geojson_fuzz e2_reader_fuzz)
echo "fuzz: ${names[*]} for ${seconds} s each, side by side"
pids=()
fuzz yxdb_reader_fuzz 8192 "$corpus/yxdb" "${seeds[@]}" & pids+=($!)
fuzz crypto_cell_fuzz 4096 "$corpus/crypto" /usr/share/ca-certificates/mozilla & pids+=($!)
fuzz detected_text_fuzz 256 "$corpus/text" "$corpus/yxdb" "${seeds[@]}" & pids+=($!)
fuzz table_cell_fuzz 256 "$corpus/table" & pids+=($!)
fuzz lzf_decompress_fuzz 65536 "$corpus/lzf" "$corpus/lzf-seeds" & pids+=($!)
fuzz shape_geojson_fuzz 4096 "$corpus/shapes" & pids+=($!)
fuzz e2_reader_fuzz 65536 "$corpus/e2" "${e2Seeds[@]}" & pids+=($!)
failed=0
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then
    echo "fuzz: ${names[$i]} failed:"
    tail -40 "build-fuzz/${names[$i]}.log"
    failed=1
  fi
done
[ "$failed" = 0 ] || exit 1
echo "fuzz: no crash"
