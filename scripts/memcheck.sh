#!/usr/bin/env bash
# Runs the vostrel command's own cases once under valgrind memcheck: every
# command that writes, with -o and to standard output. Any invalid read, write
# or use of freed memory fails its case (memcheck's exit status); the last line
# counts the cases.
set -euo pipefail
cd "$(dirname "$0")/.."
vostrel="${1:-build/bin/vostrel}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
memcheck=(valgrind --tool=memcheck --error-exitcode=99 --leak-check=no --quiet --suppressions=tests/valgrind.supp)
certificate=/usr/share/ca-certificates/mozilla/ISRG_Root_X1.crt

passed=0 failed=0
run() {
  echo "memcheck: vostrel $*"
  if "${memcheck[@]}" "$vostrel" "$@" > "$work/stdout"; then
    passed=$((passed + 1))
  else
    echo "memcheck: FAILED: vostrel $*"
    failed=$((failed + 1))
  fi
}

run sample "$work/s.yxdb"
run sample -
run read "$work/s.yxdb"
run read "$work/s.yxdb" --blobs -o "$work/s.csv"
run read "$work/s.yxdb" --format jsonl -o "$work/s.jsonl"
run read "$work/s.yxdb" --threads 1 --format tsv
run read "$work/s.yxdb" -o "$work/s.geojson"
run check "$work/s.yxdb" --geojson
run read "$work/s.yxdb" --schema
run check "$work/s.yxdb"
run check "$work/s.yxdb" "$work/s.yxdb"
cp "$work/s.yxdb" "$work/t.yxdb"
run read "$work/s.yxdb" "$work/t.yxdb" -o "$work/folder/" --format tsv
run settings ReadAlteryx fileName=a.yxdb int32ToKey=1 fileName=b.yxdb
run actions
run certs --pem "$certificate"
run certs --pem "$certificate" -o "$work/certs.csv"
run certs "$work/certs.csv" --col PEM --no-boundaries --prefix c_ --format tsv -o "$work/again.tsv"
run certs "$work/certs.csv" --col PEM --no-boundaries --prefix c_ --format jsonl
echo "memcheck: $passed passed, $failed failed"
[ "$failed" = 0 ]
