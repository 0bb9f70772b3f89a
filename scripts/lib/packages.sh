# Debian packages: what each part of the project needs from Debian, and
# installing those that are missing. Sourced through scripts/common.sh.

# What building the program needs, and nothing more.
PROGRAM_PACKAGES=(cmake g++ make pkg-config libsodium-dev)
# The tests: their libraries, a second implementation of the format in the
# system's Python, the manual page's checker, what cpack needs for the .deb
# and lintian to judge it, hardening-check (devscripts), valgrind, git for
# the reproducibility check, the shells whose completions are tested,
# abigail-tools for the shared library's ABI, signify-openbsd for the
# release's signature, and strace, whose injected system call results stand
# for a file system that keeps a file's mode.
TEST_PACKAGES=(libgtest-dev nlohmann-json3-dev python3 python3-cryptography python3-nacl
  groff-base dpkg-dev file lintian devscripts valgrind git zsh fish abigail-tools signify-openbsd strace)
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
