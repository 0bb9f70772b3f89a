#!/usr/bin/env bash
# The DLL exports the C interface and nothing else, and exactly what its
# definition file names, which the zip ships for MSVC's lib /def.
#   symbols_test.sh OBJDUMP DLL DEF
set -euo pipefail
exports="$("$1" -p "$2" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' |
  sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p' | sort)"
wanted="$(printf '%s\n' qv_keygen qv_public_key qv_seal qv_open qv_status_text qv_version \
  qv_to_hex qv_from_hex qv_private_key_from_text qv_sealed_from_text qv_judge_text qv_verdict_text \
  qv_is_text qv_public_key_from_text qv_check_public_key | sort)"
[ "$exports" = "$wanted" ] ||
  { echo "FAIL: $2 does not export exactly the C interface:"; echo "$exports"; exit 1; }
defined="$(sed -n '/^EXPORTS/,$p' "$3" | sed -n 's/^[[:space:]]*\(qv_[a-z_]*\).*/\1/p' | sort)"
[ "$exports" = "$defined" ] ||
  { echo "FAIL: $3 names other functions than $2 exports:"; echo "$defined"; exit 1; }
grep -qx "LIBRARY $(basename "$2")" "$3" || { echo "FAIL: $3 does not name $(basename "$2")"; exit 1; }
echo "symbols: $2 exports only, as $3 says," $exports
