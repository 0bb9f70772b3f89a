#!/usr/bin/env bash
# The shared library exports the C interface and nothing else: every
# dynamic symbol it defines is a qv_ function (the one absolute symbol is the
# name of its symbol version).
#   symbols_test.sh LIBRARY
set -euo pipefail
symbols="$(nm -D --defined-only "$1")"
others="$(awk '$2 != "A" && $3 !~ /^qv_[a-z_]*@@QUORVALINE_1$/' <<<"$symbols")"
if [ -n "$others" ]; then
  echo "FAIL: $1 exports more than the C interface:"
  echo "$others"
  exit 1
fi
echo "symbols: $1 exports only $(awk '$3 ~ /^qv_/ {sub(/@.*/, "", $3); printf "%s ", $3}' <<<"$symbols")"
