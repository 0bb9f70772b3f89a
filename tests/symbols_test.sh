#!/usr/bin/env bash
# The shared library is libquorvaline.so.1 and exports the C interface and
# nothing else: every dynamic symbol it defines is a qv_ function (the one
# absolute symbol is the name of its symbol version).
#   symbols_test.sh LIBRARY
set -euo pipefail
readelf -d "$1" | grep -q '(SONAME) *Library soname: \[libquorvaline.so.1\]' ||
  { echo "FAIL: $1 has not the SONAME libquorvaline.so.1"; exit 1; }
symbols="$(nm -D --defined-only "$1")"
others="$(awk '$2 != "A" && $3 !~ /^qv_[a-z_]*@@QUORVALINE_1$/' <<<"$symbols")"
if [ -n "$others" ]; then
  echo "FAIL: $1 exports more than the C interface:"
  echo "$others"
  exit 1
fi
echo "symbols: $1 exports only $(awk '$3 ~ /^qv_/ {sub(/@.*/, "", $3); printf "%s ", $3}' <<<"$symbols")"
