#!/usr/bin/env bash
# Installs the dependencies, builds, and runs the whole test suite; then the
# command's cases under valgrind memcheck, the whole suite again with Qt 6, damaged
# files, LZF streams and the command's tests under AddressSanitizer, each fuzz
# target for a minute on its seeds, and the reader's worker threads and the table
# writer's threads under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
bash scripts/setup.sh
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j"$jobs" --timeout 600

bash scripts/memcheck.sh build/bin/vostrel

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
cmake --build build-asan -j"$jobs" --target yxdb_reader_tests yxdb_unit_tests readalteryx_unit_tests crypto_tests command_tests certs_command_tests tablewriter_tests
# The allocation-failure test limits the address space, which the sanitizer's shadow memory cannot live with.
ctest --test-dir build-asan --output-on-failure -j"$jobs" --timeout 600 \
  -R '^(LzfDecompress|CutSweep|Faults|ShapeGeoJson|SpatialGeoJson|BlockStream|Opening|ReadingLoop|NumericDecoders|TextDecoders|DetectedText|Fixtures|RealFilesSettings|X509Extraction|Pkcs7Extraction|CaCertificates|SignatureColumns|AuditColumns|OutputSafety|FailureMessages|ManyFiles|Conventions|CertsCommand|PemInput|CsvInput|ReadCommand|DoubleText|CellText|TableWriter|YxdbHeader|RecordLayout|BlockSource|BlockReadAhead|RecordFramer|RecordImages|RecordStarts|ReadAhead|GeoJsonCommand)\.' \
  -E '^Faults\.FailedAllocationsStopTheRunWithAMessage$'

# --- ThreadSanitizer: the reader's read-ahead workers (several readers at once,
# stopped, rerun and deleted in the middle of a file) and the table writer's
# workers (vostrel read --threads). The standard library's mutexes are seen by
# the sanitizer; Qt's are not, so the workers use only those.
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=None "-DCMAKE_CXX_FLAGS=-O1 -g" -DVOSTREL_TSAN=ON -DVOSTREL_BENCH=OFF
cmake --build build-tsan -j"$jobs" --target yxdb_unit_tests yxdb_reader_tests tablewriter_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  ctest --test-dir build-tsan --output-on-failure -j"$jobs" --timeout 600 \
  -R '^(BlockSource|BlockReadAhead|RecordFramer|RecordImages|ReadAhead|BlockStream|ReadingLoop|Faults|TableWriter)\.'
# The command's watch for stalled input, beside those workers, under real signals. Its
# forced end exits while the reader's workers still wait in their reads: no leak report.
cmake --build build-tsan -j"$jobs" --target vostrel QuillmerPluginVostrel command_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 report_thread_leaks=0" \
  ctest --test-dir build-tsan --output-on-failure -j"$jobs" --timeout 600 -R '^OutputSafety\.Signals'
# --- end of the ThreadSanitizer pass

bash scripts/fuzz.sh 60
