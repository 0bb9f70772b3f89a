#!/usr/bin/env bash
# Configuring asks only for what the program needs: with the tests' and the
# benchmarks' libraries hidden from CMake, configure says so in one line each
# and succeeds, unless the tests or benchmarks are asked for with ON.
#   configure_test.sh SOURCE_DIR
set -euo pipefail
source="$1"
source "$(dirname "${BASH_SOURCE[0]}")/../support/shell.sh"
hidden=(-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON)

cmake -S "$source" -B "$work/auto" "${hidden[@]}" >"$work/auto.log" 2>&1 ||
  fail "configure failed without the test libraries: $(cat "$work/auto.log")"
[ "$(grep -c 'not built' "$work/auto.log")" -eq 2 ] || fail "not one line each: $(grep 'not built' "$work/auto.log")"
grep -q '^-- Tests not built: GTest not found' "$work/auto.log" || fail "no line for the tests"
grep -q '^-- Benchmarks not built: benchmark not found' "$work/auto.log" || fail "no line for the benchmarks"
# The hint names every package the README's table gives for the tests.
testsLine="$(grep '^-- Tests not built' "$work/auto.log")"
for package in $(grep '^| build and run the tests |' "$source/README.md" | grep -o '`[^`]*`' | tr -d '`'); do
  [[ "$testsLine" == *"$package"* ]] || fail "the tests' hint does not name $package: $testsLine"
done
cmake --build "$work/auto" --target help >"$work/targets.txt"
grep -qx '... quorvaline' "$work/targets.txt" || fail "no program target"

for switch in QUORVALINE_TESTS QUORVALINE_BENCH; do
  if cmake -S "$source" -B "$work/$switch" "${hidden[@]}" "-D$switch=ON" >"$work/$switch.log" 2>&1; then
    fail "$switch=ON configured without its libraries"
  fi
  grep -q "$switch=ON but .* not found: install" "$work/$switch.log" || fail "$switch=ON: no reason given"
done
echo "configure: builds the program without the test and benchmark libraries, and says so"
