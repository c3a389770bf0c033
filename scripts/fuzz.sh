#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS (default 60)
# on its seeds: the reader on a sample and the real .yxdb files, the extractor
# on Debian's CA certificates, the text decoder on the real files' bytes, the
# table writer's cell texts against the forms they replace, the LZF decoder on
# blocks compressed from varied data and the real files' blocks; the
# shape converter from nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
jobs=$(nproc)
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOSTREL_FUZZ=ON -DVOSTREL_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"$jobs" --target yxdb_reader_fuzz crypto_cell_fuzz detected_text_fuzz table_cell_fuzz \
  lzf_decompress_fuzz lzf_fuzz_seeds shape_geojson_fuzz
export QT_QPA_PLATFORM=offscreen LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp"

# The first folder of each run collects what the fuzzer finds; the others are read-only seeds.
corpus=build-fuzz/corpus
mkdir -p "$corpus/yxdb" "$corpus/crypto" "$corpus/text" "$corpus/table" "$corpus/lzf-seeds" "$corpus/shapes"
build/bin/vostrel sample "$corpus/yxdb/sample.yxdb"
seeds=()
[ -d ../shared/fixtures/yxdb ] && seeds+=(../shared/fixtures/yxdb)
yxdbFiles=()
[ -d ../shared/fixtures/yxdb ] && yxdbFiles+=(../shared/fixtures/yxdb/*.yxdb)
build-fuzz/bin/lzf_fuzz_seeds "$corpus/lzf-seeds" "$corpus/yxdb/sample.yxdb" "${yxdbFiles[@]}"
echo "fuzz: yxdb_reader_fuzz for ${seconds} s"
build-fuzz/bin/yxdb_reader_fuzz -max_total_time="$seconds" -max_len=8192 -timeout=10 -print_final_stats=1 \
  "$corpus/yxdb" "${seeds[@]}" 2>build-fuzz/yxdb_reader_fuzz.log || { tail -40 build-fuzz/yxdb_reader_fuzz.log; exit 1; }
echo "fuzz: crypto_cell_fuzz for ${seconds} s"
build-fuzz/bin/crypto_cell_fuzz -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
  "$corpus/crypto" /usr/share/ca-certificates/mozilla 2>build-fuzz/crypto_cell_fuzz.log || { tail -40 build-fuzz/crypto_cell_fuzz.log; exit 1; }
echo "fuzz: detected_text_fuzz for ${seconds} s"
build-fuzz/bin/detected_text_fuzz -max_total_time="$seconds" -max_len=256 -timeout=10 -print_final_stats=1 \
  "$corpus/text" "$corpus/yxdb" "${seeds[@]}" 2>build-fuzz/detected_text_fuzz.log || { tail -40 build-fuzz/detected_text_fuzz.log; exit 1; }
echo "fuzz: table_cell_fuzz for ${seconds} s"
build-fuzz/bin/table_cell_fuzz -max_total_time="$seconds" -max_len=256 -timeout=10 -print_final_stats=1 \
  "$corpus/table" 2>build-fuzz/table_cell_fuzz.log || { tail -40 build-fuzz/table_cell_fuzz.log; exit 1; }
echo "fuzz: lzf_decompress_fuzz for ${seconds} s"
mkdir -p "$corpus/lzf"
build-fuzz/bin/lzf_decompress_fuzz -max_total_time="$seconds" -max_len=65536 -timeout=10 -print_final_stats=1 \
  "$corpus/lzf" "$corpus/lzf-seeds" 2>build-fuzz/lzf_decompress_fuzz.log || { tail -40 build-fuzz/lzf_decompress_fuzz.log; exit 1; }
echo "fuzz: shape_geojson_fuzz for ${seconds} s"
build-fuzz/bin/shape_geojson_fuzz -max_total_time="$seconds" -max_len=4096 -timeout=10 -print_final_stats=1 \
  "$corpus/shapes" 2>build-fuzz/shape_geojson_fuzz.log || { tail -40 build-fuzz/shape_geojson_fuzz.log; exit 1; }
echo "fuzz: no crash"
