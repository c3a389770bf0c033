#!/usr/bin/env bash
# Installs the dependencies, builds, and runs the whole test suite with Qt 5 and
# then with Qt 6; then reads damaged files and LZF streams again under
# AddressSanitizer, and fuzzes the LZF decoder against liblzf for a short while.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
bash scripts/setup.sh
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j"$jobs" --timeout 600

# ---- Qt 6: the same tree built and tested against Qt 6 ----------------------
# Its host must also refuse the Qt 5 plug-in just built.
cmake -S . -B build-qt6 -DCMAKE_BUILD_TYPE=Release -DVOSTREL_QT=6 \
  -DVOSTREL_OTHER_QT_PLUGIN="$PWD/build/bin/libQuillmerPluginVostrel.so"
cmake --build build-qt6 -j"$jobs"
ctest --test-dir build-qt6 --output-on-failure -j"$jobs" --timeout 600
# ---- end of Qt 6 --------------------------------------------------------------

# Qt keeps some allocations for the life of the process; test discovery runs the
# binaries at build time, so the suppressions apply while building too.
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS=-O1 -DVOSTREL_SANITIZE=ON -DVOSTREL_BENCH=OFF
cmake --build build-asan -j"$jobs" --target yxdb_reader_tests yxdb_unit_tests crypto_tests
ctest --test-dir build-asan --output-on-failure -j"$jobs" --timeout 600 \
  -R '^(LzfDecompress|CutSweep|Faults|BlockStream|Opening|ReadingLoop|NumericDecoders|TextDecoders|DetectedText|Fixtures|RealFilesSettings|X509Extraction|Pkcs7Extraction|CaCertificates|SignatureColumns|AuditColumns)\.'

# --- LZF decoder against liblzf: a short differential fuzz run on its seed corpus ---
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOSTREL_FUZZ=ON -DVOSTREL_BENCH=OFF
cmake --build build-fuzz -j"$jobs" --target lzf_decompress_fuzz lzf_fuzz_seeds
rm -rf build-fuzz/corpus-lzf && mkdir -p build-fuzz/corpus-lzf
shopt -s nullglob
build-fuzz/bin/lzf_fuzz_seeds build-fuzz/corpus-lzf ../shared/fixtures/yxdb/*.yxdb
shopt -u nullglob
build-fuzz/bin/lzf_decompress_fuzz -max_total_time=30 -max_len=65536 -timeout=10 build-fuzz/corpus-lzf
# --- end of the LZF fuzz run ---
