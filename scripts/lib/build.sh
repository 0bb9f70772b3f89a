# Build trees: how many jobs run at once, configuring and building a CMake
# tree, and running its tests. Sourced through scripts/common.sh.

BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
# How many jobs builds and test runs use at once: QUORVALINE_JOBS, or every core.
JOBS="${QUORVALINE_JOBS:-$(nproc 2>/dev/null || echo 2)}"

# Runs CTest in the tree $1; its own summary says what passed, and a failure
# ends the script.
run_ctest() {
  ctest --test-dir "$1" --output-on-failure -j "$JOBS"
}

# Configures the tree in $1 with the CMake options after it and builds it:
# all of it, or only the targets named with --target NAME among the options.
build_tree() {
  local dir="$1"
  shift
  local options=() targets=()
  while [ $# -gt 0 ]; do
    if [ "$1" = --target ]; then
      targets+=(--target "$2")
      shift 2
    else
      options+=("$1")
      shift
    fi
  done
  cmake -S "$ROOT" -B "$dir" "${options[@]}" && cmake --build "$dir" -j "$JOBS" "${targets[@]}"
}

# The same, quiet unless the build fails.
build_tree_quietly() {
  local log
  log="$(mktemp)"
  if ! build_tree "$@" >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    return 1
  fi
  rm -f "$log"
}
