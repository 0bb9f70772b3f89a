# Shared by the scripts: where things are, and installing what is missing.
# Sourced, not run.

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
JOBS="$(nproc 2>/dev/null || echo 2)"

BUILD_PACKAGES=(cmake g++ make pkg-config libsodium-dev libgtest-dev libbenchmark-dev
  nlohmann-json3-dev)
# The tests' own tools: a second implementation of the format in the system's
# Python, the manual page's checker, and what cpack needs for the .deb.
TEST_PACKAGES=(python3 python3-cryptography python3-nacl groff-base dpkg-dev file)
# clang 16 is the oldest Debian clang whose C++ front end can use std::expected.
FUZZ_PACKAGES=(clang-16 libfuzzer-16-dev libclang-rt-16-dev)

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

# Configures and builds the tree in $1 with the CMake options after it.
build_tree() {
  local dir="$1"
  shift
  cmake -S "$ROOT" -B "$dir" "$@" && cmake --build "$dir" -j "$JOBS"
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
