#!/bin/sh
# Feeds tools/gen_case_tables.mjs broken data and expects exit 1 with the
# reasons, and nothing written. Run by ctest.
#
#   casegen.sh REPO WORKDIR
#
# Exits 77 (skipped) when node is not on the machine.
set -u
repo=$1
work=$2
skip=77

if ! command -v node >/dev/null 2>&1; then
  echo "SKIP: node is not installed"
  exit $skip
fi
generator="$repo/tools/gen_case_tables.mjs"
mkdir -p "$work"

out="$work/rejected.inc"
log="$work/rejected.log"
rm -f "$out"
node "$generator" --ucd "$repo/tests/casegen/bad-ucd" --out "$out" >"$log" 2>&1
rc=$?
cat "$log"
[ $rc -eq 1 ] || { echo "FAIL: exit status $rc, expected 1"; exit 1; }
[ ! -e "$out" ] || { echo "FAIL: output written despite failed checks"; exit 1; }
for reason in "expected 2369" "U+0042 maps to itself" "U+0043: U+10400 lies above U+FFFF" \
    "rows not strictly ascending" "rows with both fields" "not written out" "is not in SpecialCasing.json"; do
  grep -q "$reason" "$log" || { echo "FAIL: no message containing '$reason'"; exit 1; }
done
echo "broken data rejected"
