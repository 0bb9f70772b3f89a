#!/usr/bin/env bash
# The shared library's ABI against the committed baselines, one a release
# (pkg/capi/libquorvaline-VERSION.abi): against its own version's, no change
# at all; against every earlier one, nothing removed and nothing changed,
# only functions added. A change fails until the baseline is written anew on
# purpose (scripts/update-abi, in a commit of its own, with the version
# raised as the change requires).
#   abi_test.sh LIBRARY VERSION BASELINE_DIR
set -uo pipefail
library="$1" version="$2" baselines="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
abidw --exported-interfaces-only --no-corpus-path --no-show-locs --out-file "$work/current.abi" \
  "$library" || exit 1
[ -f "$baselines/libquorvaline-$version.abi" ] ||
  { echo "FAIL: no baseline for $version; run scripts/update-abi"; exit 1; }
failures=0
for baseline in "$baselines"/libquorvaline-*.abi; do
  release="${baseline##*/libquorvaline-}"
  release="${release%.abi}"
  abidiff "$baseline" "$work/current.abi" >"$work/report.txt"
  status=$?
  # abidiff's status is a bit mask: 1 and 2 its own errors, 4 a change, 8 an
  # incompatible one.
  if [ "$release" = "$version" ]; then
    [ "$status" -eq 0 ] || { cat "$work/report.txt"; echo "FAIL: the ABI differs from $release's"; failures=$((failures + 1)); }
  elif [ $((status & 11)) -ne 0 ] || ! grep -q ' 0 Removed, 0 Changed' "$work/report.txt" ||
    ! grep -q 'Variables changes summary: 0 Removed, 0 Changed' "$work/report.txt"; then
    cat "$work/report.txt"
    echo "FAIL: against $release, more than functions added"
    failures=$((failures + 1))
  else
    echo "abi: against $release, only added: $(grep -c '^  \[A\]' "$work/report.txt") functions"
  fi
done
[ "$failures" -eq 0 ] || exit 1
echo "abi: $library matches $version's baseline"
