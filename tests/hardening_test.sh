#!/usr/bin/env bash
# Reads the built program and fails unless it is hardened: position-
# independent, relocations bound at start and then read-only, a stack that
# is not executable, and code that calls the stack protector.
#   hardening_test.sh PROGRAM
set -euo pipefail
program="$1"
failures=0
check() {
  if ! grep -Eq "$2" <<<"$3"; then
    echo "FAIL: $program: $1"
    failures=$((failures + 1))
  fi
}

header="$(readelf -hW "$program")"
dynamic="$(readelf -dW "$program")"
segments="$(readelf -lW "$program")"
symbols="$(readelf -sW "$program")"
check "not position-independent (ELF type is not DYN)" 'Type: +DYN ' "$header"
check "no BIND_NOW: relocations are resolved lazily" '\(FLAGS\) +BIND_NOW|\(FLAGS_1\) +Flags:.* NOW' "$dynamic"
check "no GNU_RELRO segment" '^ +GNU_RELRO ' "$segments"
check "no GNU_STACK segment, so the stack may be executable" '^ +GNU_STACK ' "$segments"
if grep -Eq '^ +GNU_STACK .* RWE ' <<<"$segments"; then
  echo "FAIL: $program: the stack is executable"
  failures=$((failures + 1))
fi
check "no call to the stack protector (__stack_chk_fail)" ' __stack_chk_fail(@|$)' "$symbols"
[ "$failures" -eq 0 ] && echo "hardening: $program is a PIE with BIND_NOW, RELRO, a stack protector and no executable stack"
exit $((failures > 0))
