# Shared by the scripts: where things are, and installing what is missing.
# Sourced, not run.

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
# How many jobs builds and test runs use at once: QUORVALINE_JOBS, or every core.
JOBS="${QUORVALINE_JOBS:-$(nproc 2>/dev/null || echo 2)}"

# What building the program needs, and nothing more.
PROGRAM_PACKAGES=(cmake g++ make pkg-config libsodium-dev)
# The tests: their libraries, a second implementation of the format in the
# system's Python, the manual page's checker, what cpack needs for the .deb
# and lintian to judge it, hardening-check (devscripts), valgrind, git for
# the reproducibility check, the shells whose completions are tested, and
# abigail-tools for the shared library's ABI.
TEST_PACKAGES=(libgtest-dev nlohmann-json3-dev python3 python3-cryptography python3-nacl
  groff-base dpkg-dev file lintian devscripts valgrind git zsh fish abigail-tools)
BENCH_PACKAGES=(libbenchmark-dev)
FUZZ_PACKAGES=(clang-19 libfuzzer-19-dev libclang-rt-19-dev)

# Installs the Debian packages named that are not installed yet: through
# apt-get when running as root, otherwise by saying what to install.
ensure_packages() {
  local missing=()
  local package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages; install them with: sudo apt-get install ${missing[*]}" >&2
    return 1
  fi
  echo "Installing ${missing[*]}" >&2
  apt-get update -qq >&2 &&
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
      "${missing[@]}" >&2
}

# Runs CTest in the tree $1 and adds the number of its tests that passed to
# `passed`; a failure ends the script.
run_ctest() {
  local log
  log="$(mktemp)"
  ctest --test-dir "$1" --output-on-failure -j "$JOBS" | tee "$log"
  passed=$((passed + $(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\)/\1/p' "$log")))
  rm -f "$log"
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
