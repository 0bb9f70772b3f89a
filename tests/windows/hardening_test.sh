#!/usr/bin/env bash
# Reads each built PE image and fails unless it is hardened as Windows
# hardens an image: relocatable and loaded at a random address anywhere in
# the 64-bit address space (DYNAMIC_BASE, HIGH_ENTROPY_VA, relocations kept),
# data never executed (NX_COMPAT), code that calls the stack protector, and
# no DLL imported but the system's own. PROBE, built with the same flags,
# shows that the fortified string functions are in use.
#   hardening_test.sh OBJDUMP PROBE IMAGE...
set -euo pipefail
objdump="$1"
probe="$2"
shift 2
failures=0
fail() {
  echo "FAIL: $1: $2"
  failures=$((failures + 1))
}
for image in "$@"; do
  headers="$("$objdump" -p "$image")"
  symbols="$("$objdump" -t "$image")"
  characteristics=$((16#$(sed -n 's/^DllCharacteristics[[:space:]]*\([0-9a-f]*\)$/\1/p' <<<"$headers")))
  ((characteristics & 0x40)) || fail "$image" "no DYNAMIC_BASE: loaded at a fixed address"
  ((characteristics & 0x20)) || fail "$image" "no HIGH_ENTROPY_VA: randomised within 4 GiB only"
  ((characteristics & 0x100)) || fail "$image" "no NX_COMPAT: data may be executed"
  grep -q 'RELOCS_STRIPPED' <<<"$headers" && fail "$image" "relocations stripped: it cannot move"
  grep -Eq '__stack_chk_fail$' <<<"$symbols" || fail "$image" "no call to the stack protector"
  imports="$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers" | sort | tr '\n' ' ')"
  [ "$imports" = "ADVAPI32.dll KERNEL32.dll msvcrt.dll " ] ||
    fail "$image" "imports more than the system's DLLs: $imports"
done
probeSymbols="$("$objdump" -t "$probe")"
grep -Eq '__memcpy_chk$' <<<"$probeSymbols" ||
  fail "$probe" "no call to __memcpy_chk: _FORTIFY_SOURCE is off"
[ "$failures" -eq 0 ] &&
  echo "hardening: $* have DYNAMIC_BASE, HIGH_ENTROPY_VA, NX_COMPAT, a stack protector, and fortified calls"
exit $((failures > 0))
