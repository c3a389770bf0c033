#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS (default 60)
# on its seeds: the reader on a sample and the real .yxdb files, the extractor
# on Debian's CA certificates and PKCS7 signatures made by openssl, the text
# decoders on the real files' bytes (the UTF-8 one against Qt's), the table
# writer's cell texts against the forms they replace, the LZF decoder on blocks
# compressed from varied data and the real files' blocks; the e2 layout's
# reading on the real e2 files and small benchmark files of that layout; the
# writer on random tables read back; the shape converter from nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
jobs=$(nproc)
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$jobs"
export QT_QPA_PLATFORM=offscreen LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"

# The first folder of each run collects what the fuzzer finds; the others are read-only seeds.
corpus=build-fuzz/corpus
mkdir -p "$corpus/yxdb" "$corpus/crypto" "$corpus/text" "$corpus/table" "$corpus/lzf-seeds" "$corpus/shapes" "$corpus/utf8" "$corpus/write" \
  "$corpus/e2" "$corpus/e2-seeds" "$corpus/int64" "$corpus/utf16"
build/bin/vostrel sample "$corpus/yxdb/sample.yxdb"
seeds=()
[ -d ../shared/fixtures/yxdb ] && seeds+=(../shared/fixtures/yxdb)
yxdbFiles=()
[ -d ../shared/fixtures/yxdb ] && yxdbFiles+=(../shared/fixtures/yxdb/*.yxdb)
build-fuzz/bin/lzf_fuzz_seeds "$corpus/lzf-seeds" "$corpus/yxdb/sample.yxdb" "${yxdbFiles[@]}"
mkdir -p "$corpus/lzf"
build/bin/yxdb_bench_file text 40 "$corpus/e2-seeds/text.yxdb" --e2
build/bin/yxdb_bench_file numeric 40 "$corpus/e2-seeds/numeric.yxdb" --e2
# A block whose stream is several times the first part a window expands.
build/bin/yxdb_bench_file numeric 1000 "$corpus/e2-seeds/numeric-1000.yxdb" --e2
e2Seeds=("$corpus/e2-seeds")
[ -d ../shared/fixtures/e2 ] && e2Seeds+=(../shared/fixtures/e2)

# PKCS7 signatures as openssl makes them (crl2pkcs7, smime -sign, cms -sign), with
# and without their boundary lines, made here rather than kept: the extractor's
# PKCS7 paths are hardly reached from certificates alone.
pkcs7Seeds="$corpus/pkcs7-seeds"
rm -rf "$pkcs7Seeds" && mkdir -p "$pkcs7Seeds"
(
  cd "$pkcs7Seeds"
  openssl ecparam -name prime256v1 -genkey -noout -out key.pem
  openssl req -x509 -new -key key.pem -subj /CN=vostrel-seed -days 2 -out cert.pem
  openssl req -x509 -new -key key.pem -subj /CN=vostrel-other -days 2 -out other.pem
  printf 'seed\n' >message
  cat cert.pem other.pem >both.pem
  sign() { local name=$1; shift; openssl "$@" -in message -signer cert.pem -inkey key.pem -outform PEM -out "$name.p7"; }
  openssl crl2pkcs7 -nocrl -certfile cert.pem -out crl2pkcs7-one.p7
  openssl crl2pkcs7 -nocrl -certfile both.pem -out crl2pkcs7-two.p7
  sign smime smime -sign
  sign smime-attached smime -sign -nodetach
  sign smime-nocerts smime -sign -nocerts
  sign smime-noattr smime -sign -noattr
  sign smime-extra smime -sign -certfile other.pem
  sign cms cms -sign
  sign cms-attached cms -sign -nodetach
  sign cms-keyid cms -sign -keyid
  sign cms-sha512 cms -sign -md sha512
  sign cms-extra cms -sign -certfile other.pem
  for seed in *.p7; do sed '1d;$d' "$seed" >"${seed%.p7}.body"; done
  rm -f key.pem message both.pem
) >/dev/null 2>&1 || echo "fuzz: openssl made no PKCS7 seeds"

# The targets run side by side, so the whole pass takes SECONDS whatever their number.
fuzz() {
  local name=$1 maxLen=$2
  shift 2
  build-fuzz/bin/"$name" -max_total_time="$seconds" -max_len="$maxLen" -timeout=10 -print_final_stats=1 \
    "$@" 2>"build-fuzz/$name.log"
}
names=(yxdb_reader_fuzz crypto_cell_fuzz detected_text_fuzz table_cell_fuzz lzf_decompress_fuzz shape_geojson_fuzz utf8_cell_fuzz yxdb_write_fuzz e2_reader_fuzz int64_units_fuzz utf8_units_fuzz)
echo "fuzz: ${names[*]} for ${seconds} s each, side by side"
pids=()
fuzz yxdb_reader_fuzz 8192 "$corpus/yxdb" "${seeds[@]}" & pids+=($!)
fuzz crypto_cell_fuzz 4096 "$corpus/crypto" /usr/share/ca-certificates/mozilla "$pkcs7Seeds" & pids+=($!)
fuzz detected_text_fuzz 256 "$corpus/text" "$corpus/yxdb" "${seeds[@]}" & pids+=($!)
fuzz table_cell_fuzz 256 "$corpus/table" & pids+=($!)
fuzz lzf_decompress_fuzz 65536 "$corpus/lzf" "$corpus/lzf-seeds" & pids+=($!)
fuzz shape_geojson_fuzz 4096 "$corpus/shapes" & pids+=($!)
fuzz utf8_cell_fuzz 256 "$corpus/utf8" "$corpus/yxdb" "${seeds[@]}" & pids+=($!)
fuzz yxdb_write_fuzz 4096 "$corpus/write" & pids+=($!)
fuzz e2_reader_fuzz 65536 "$corpus/e2" "${e2Seeds[@]}" & pids+=($!)
fuzz int64_units_fuzz 64 "$corpus/int64" & pids+=($!)
fuzz utf8_units_fuzz 1024 "$corpus/utf16" & pids+=($!)
failed=0
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then
    echo "fuzz: ${names[$i]} failed:"
    tail -40 "build-fuzz/${names[$i]}.log"
    failed=$((failed + 1))
  fi
done
echo "fuzz: $((${#names[@]} - failed)) passed, $failed failed"
[ "$failed" = 0 ]
