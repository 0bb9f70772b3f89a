# Sourced by the shell tests that drive Windows programs under Wine: a
# temporary folder, $work, removed when the test ends; fail, which reports a
# failure and lets the test go on to check the rest; and passed, which ends
# the test, saying what held when nothing failed.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $1"
  failures=$((failures + 1))
}
passed() {
  [ "$failures" -eq 0 ] && echo "$1"
  exit $((failures > 0))
}
