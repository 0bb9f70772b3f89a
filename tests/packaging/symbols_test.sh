#!/usr/bin/env bash
# The shared library is libquorvaline.so.1 and exports the C interface and
# nothing else: every dynamic symbol it defines is a qv_ function, the six
# of 1.0 at QUORVALINE_1, the four of 1.1 at QUORVALINE_1.1 and the five of
# 1.2 at QUORVALINE_1.2 (the absolute
# symbols are the names of the versions).
#   symbols_test.sh LIBRARY [NM]
set -euo pipefail
nm="${2:-nm}"
readelf -d "$1" | grep -q '(SONAME) *Library soname: \[libquorvaline.so.1\]' ||
  { echo "FAIL: $1 has not the SONAME libquorvaline.so.1"; exit 1; }
symbols="$("$nm" -D --defined-only "$1")"
wanted="$(printf '%s\n' qv_keygen@@QUORVALINE_1 qv_public_key@@QUORVALINE_1 qv_seal@@QUORVALINE_1 \
  qv_open@@QUORVALINE_1 qv_status_text@@QUORVALINE_1 qv_version@@QUORVALINE_1 \
  qv_to_hex@@QUORVALINE_1.1 qv_from_hex@@QUORVALINE_1.1 qv_private_key_from_text@@QUORVALINE_1.1 \
  qv_sealed_from_text@@QUORVALINE_1.1 qv_judge_text@@QUORVALINE_1.2 \
  qv_verdict_text@@QUORVALINE_1.2 qv_is_text@@QUORVALINE_1.2 qv_public_key_from_text@@QUORVALINE_1.2 \
  qv_check_public_key@@QUORVALINE_1.2 | sort)"
[ "$(awk '$2 != "A" { print $3 }' <<<"$symbols" | sort)" = "$wanted" ] ||
  { echo "FAIL: $1 does not export exactly the C interface at its versions:"; echo "$symbols"; exit 1; }
others="$(awk '$2 != "A" && $3 !~ /^qv_[a-z_]*@@QUORVALINE_1(\.[12])?$/' <<<"$symbols")"
if [ -n "$others" ]; then
  echo "FAIL: $1 exports more than the C interface:"
  echo "$others"
  exit 1
fi
echo "symbols: $1 exports only $(awk '$3 ~ /^qv_/ {sub(/@.*/, "", $3); printf "%s ", $3}' <<<"$symbols")"
