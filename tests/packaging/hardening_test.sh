#!/usr/bin/env bash
# Reads the built program and fails unless it is hardened: position-
# independent, relocations bound at start and then read-only, a stack that
# is not executable, and code that calls the stack protector. Then reads the
# build's compile commands: every file of pkg/ and cmd/ is compiled with the
# stack protector, and with stack clash protection and control-flow marks
# (-fcf-protection on x86, -mbranch-protection on arm64) when the compiler
# has them for the target, and, when optimised, with _FORTIFY_SOURCE at 2
# or 3 (neither leaves a mark in the program that the fortified C library
# does not also leave).
#   hardening_test.sh PROGRAM COMPILE_COMMANDS_JSON CXX_COMPILER
set -euo pipefail
program="$1"
commands="$2"
compiler="$3"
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

# The build's own code: each compile command of a file below pkg/ or cmd/.
mapfile -t compiles < <(grep -E '^ *"command": .* -c [^ ]*/(pkg|cmd)/[^ ]*\.cpp"' "$commands")
if [ ${#compiles[@]} -eq 0 ]; then
  echo "FAIL: $commands holds no compile command of pkg/ or cmd/"
  failures=$((failures + 1))
fi
# The flags the compiler has for the target, each of which every file must
# be compiled with: the program's one call to __stack_chk_fail could come
# from libsodium alone, and control-flow marks leave none in the program.
required=(-fstack-protector-strong)
for flag in -fstack-clash-protection -fcf-protection=full -mbranch-protection=standard; do
  if "$compiler" "$flag" -Werror -x c++ -c /dev/null -o /dev/null 2>/dev/null; then
    required+=("$flag")
  fi
done
clash=no
[[ " ${required[*]} " == *" -fstack-clash-protection "* ]] && clash=yes
for command in "${compiles[@]}"; do
  file="$(grep -Eo -- ' -c [^ ]*"' <<<"$command" | sed 's/^ -c //; s/"$//')"
  for flag in "${required[@]}"; do
    if ! grep -Eq -- " $flag( |\")" <<<"$command"; then
      echo "FAIL: $file: compiled without $flag"
      failures=$((failures + 1))
    fi
  done
  if grep -Eq -- ' -O([1-3sz]|fast)( |")' <<<"$command"; then
    fortify="$(grep -Eo -- ' -D_FORTIFY_SOURCE=[0-9]+' <<<"$command" | tail -n 1 || true)"
    fortify="${fortify#*=}"
    if [ -z "$fortify" ] || [ "$fortify" -lt 2 ]; then
      echo "FAIL: $file: optimised without _FORTIFY_SOURCE at 2 or 3"
      failures=$((failures + 1))
    fi
  fi
done
[ "$failures" -eq 0 ] && echo "hardening: $program is a PIE with BIND_NOW, RELRO, a stack protector" \
  "and no executable stack; ${#compiles[@]} files compiled with _FORTIFY_SOURCE and ${required[*]}" \
  "(stack clash protection: $clash for this target)"
exit $((failures > 0))
