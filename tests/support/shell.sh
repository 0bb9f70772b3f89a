# Sourced by the shell tests: a temporary folder, $work, removed when the
# test ends, and fail, which reports a failure and ends the test.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
