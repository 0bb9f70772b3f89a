#!/usr/bin/env bash
# The shared library's ABI against the committed baseline: any change to
# the interface fails until the baseline is written anew on purpose
# (scripts/update-abi, in a commit of its own, with the version raised as
# the change requires).
#   abi_test.sh LIBRARY BASELINE
set -euo pipefail
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
abidw --exported-interfaces-only --no-corpus-path --no-show-locs --out-file "$work/current.abi" "$1"
if ! abidiff "$2" "$work/current.abi" >"$work/report.txt"; then
  cat "$work/report.txt"
  echo "FAIL: the ABI of $1 differs from $2; if that is meant, run scripts/update-abi"
  exit 1
fi
echo "abi: $1 matches $2"
