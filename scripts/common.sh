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
# the reproducibility check, the shells whose completions are tested,
# abigail-tools for the shared library's ABI, signify-openbsd for the
# release's signature, and strace, whose injected system call results stand
# for a file system that keeps a file's mode.
TEST_PACKAGES=(libgtest-dev nlohmann-json3-dev python3 python3-cryptography python3-nacl
  groff-base dpkg-dev file lintian devscripts valgrind git zsh fish abigail-tools signify-openbsd strace)
BENCH_PACKAGES=(libbenchmark-dev)
FUZZ_PACKAGES=(clang-19 libfuzzer-19-dev libclang-rt-19-dev)
# The Python package: Debian's Python headers and build tools to make the
# wheel and the sdist, venv to install them, pytest and mypy to check it,
# what pytest needs on Pythons before 3.11, and the wheels of setuptools and
# wheel that build the sdist for another CPython.
PYTHON_PACKAGES=(python3-dev python3-setuptools python3-build python3-wheel python3-venv
  python3-pytest python3-mypy python3-exceptiongroup python3-tomli python3-setuptools-whl
  python3-wheel-whl)

# Builds the Python package's wheel into $1/dist with Debian's Python, its
# CMake tree in $1/cmake configured with the options after $1, and installs
# it into a fresh venv, $1/venv, that sees Debian's Python packages too.
# Prints the wheel's path.
python_wheel() {
  local dir="$1"
  shift
  mkdir -p "$dir"
  rm -rf "$dir/dist" "$dir/venv"
  if ! QUORVALINE_PYTHON_BUILD_DIR="$dir" QUORVALINE_CMAKE_OPTIONS="$*" \
    /usr/bin/python3 -m build --no-isolation --wheel --outdir "$dir/dist" "$ROOT/python" >"$dir/build.log" 2>&1; then
    cat "$dir/build.log" >&2
    return 1
  fi
  local wheel
  wheel="$(echo "$dir"/dist/quorvaline-*.whl)"
  /usr/bin/python3 -m venv --system-site-packages "$dir/venv"
  "$dir/venv/bin/pip" install --quiet --no-index --no-build-isolation "$wheel" >&2
  echo "$wheel"
}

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

# libsodium from Debian's own source package, for the targets Debian has no
# build of (WebAssembly, Windows) or none fit for them (an extension module,
# which needs position-independent code). Fetched once with a private apt
# configuration, so that the system's package lists are left alone.
SODIUM_PACKAGES=(dpkg-dev autoconf automake libtool)
SODIUM_SOURCE_DIR="$ROOT/build-sodium-source"

# Prints the folder of the unpacked source tree, configure script made.
sodium_source() {
  local tree
  tree="$(find "$SODIUM_SOURCE_DIR" -maxdepth 1 -type d -name 'libsodium-1.0.18*' 2>/dev/null | head -n 1)"
  if [ -z "$tree" ] || [ ! -x "$tree/configure" ]; then
    ensure_packages "${SODIUM_PACKAGES[@]}"
    local apt="$SODIUM_SOURCE_DIR/apt"
    rm -rf "$SODIUM_SOURCE_DIR"
    mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial"
    # The system's first source, as a source entry: from the deb822 file of
    # a newer install or container, or else the one-line sources.list that
    # Debian 12's installer and debootstrap write.
    local list="$apt/src.sources"
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
      sed -n '1,/^$/p' /etc/apt/sources.list.d/debian.sources |
        sed 's/^Types: deb$/Types: deb-src/; s/^Suites: .*/Suites: bookworm/' >"$list"
    else
      list="$apt/src.list"
      sed -n 's/^deb \(\[[^]]*\] \)\{0,1\}\([^ ]*\) [^ ]* \(.*\)$/deb-src \1\2 bookworm \3/p' /etc/apt/sources.list |
        head -n 1 >"$list"
    fi
    local options=(-o "Dir::Etc::SourceList=$list" -o Dir::Etc::SourceParts=/dev/null
      -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache")
    apt-get "${options[@]}" -qq update >&2
    (cd "$SODIUM_SOURCE_DIR" && apt-get "${options[@]}" -qq source libsodium >&2)
    tree="$(find "$SODIUM_SOURCE_DIR" -maxdepth 1 -type d -name 'libsodium-1.0.18*' | head -n 1)"
    (cd "$tree" && autoreconf -fi >/dev/null 2>&1)
  fi
  echo "$tree"
}

# Builds libsodium in the folder $1 (a copy of the source tree) and installs
# it under $1/install, configured with the options after $1; does nothing when
# a build with the same options is there already. Prints the install folder.
build_sodium() {
  local dir
  dir="$(mkdir -p "$1" && cd "$1" && pwd)"
  shift
  local stamp="$dir/install/configured-with"
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$*" ]; then
    echo "$dir/install"
    return 0
  fi
  local source
  source="$(sodium_source)"
  rm -rf "$dir"
  mkdir -p "$dir"
  cp -a "$source/." "$dir/src"
  (cd "$dir/src" && ./configure --prefix="$dir/install" --disable-shared --enable-static "$@" >"$dir/configure.log" 2>&1 &&
    make -j "$JOBS" >"$dir/make.log" 2>&1 && make install >>"$dir/make.log" 2>&1) ||
    { tail -n 30 "$dir"/*.log >&2; return 1; }
  echo "$*" >"$stamp"
  echo "$dir/install"
}

# Runs libsodium's own test suite once on the build in the folder $1, as
# build_sodium made it, with the make arguments after $1 (a LOG_COMPILER for
# a target whose programs this machine does not run itself); prints how many
# of its tests passed, or 0 when they passed before on this build.
check_sodium() {
  local dir="$1"
  shift
  local stamp="$dir/install/checked"
  if [ -f "$stamp" ]; then
    echo 0
    return 0
  fi
  make -C "$dir/src" -j "$JOBS" check "$@" >"$dir/check.log" 2>&1 ||
    { grep -E '^(FAIL|ERROR):' "$dir/check.log" >&2; tail -n 30 "$dir/check.log" >&2; return 1; }
  touch "$stamp"
  sed -n 's/^# PASS: *//p' "$dir/check.log"
}

# Windows: mingw-w64's compiler and Wine, which runs what it builds. (Debian
# 12 has no mingw-w64 built for UCRT: the test of the zip makes one of this.)
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix wine wine64)
WINDOWS_TRIPLE=x86_64-w64-mingw32
WINDOWS_SODIUM_DIR="$ROOT/build-windows-sodium"

# Runs Wine in the prefix $1/wine, quiet, with one server kept alive until
# the script ends and its services started now, away from the pipes of the
# programs run later, which they would otherwise hold open as long as they
# run.
start_wine() {
  export WINEPREFIX="$1/wine" WINEDEBUG=-all
  mkdir -p "$1"
  [ -f "$WINEPREFIX/system.reg" ] || wineboot -i >/dev/null 2>&1
  # A server still there (wineboot's, lingering) would end once idle.
  wineserver -k 2>/dev/null || true
  wineserver -w
  wineserver -p
  trap 'wineserver -k 2>/dev/null || true' EXIT
  wine cmd /c exit </dev/null >/dev/null 2>&1
}

# Configures and builds the Windows tree $1 (libsodium for it first, into
# WINDOWS_SODIUM_DIR) with the build options after it.
build_windows() {
  local dir="$1" sodium
  shift
  sodium="$(build_sodium "$WINDOWS_SODIUM_DIR" --host=$WINDOWS_TRIPLE CC=$WINDOWS_TRIPLE-gcc-posix)"
  build_tree_quietly "$dir" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchains/windows-x86_64.cmake" \
    -DQUORVALINE_SODIUM_PREFIX="$sodium" -DCMAKE_BUILD_TYPE=Release "$@"
}

# Debian's tools for building the source package and its binaries, judging
# them with lintian and checking them (hardening-check is in devscripts);
# the packages' Build-Depends come from debian/control through apt-get
# build-dep.
DEBIAN_PACKAGES=(dpkg-dev debhelper dh-python lintian devscripts file)

# The version, from the top-level CMake project, where it is written once.
project_version() {
  sed -n 's/^project(quorvaline VERSION \([0-9.]*\) .*/\1/p' "$ROOT/CMakeLists.txt"
}

# The project's source tarball, quorvaline-VERSION.tar.gz, from the last
# commit into the folder $1, the same bytes from any clone of it; prints its
# path. It leaves debian/ out, as an upstream tarball should: the Debian
# source package brings it.
source_tarball() {
  local version tarball
  version="$(project_version)"
  tarball="$1/quorvaline-$version.tar.gz"
  git -C "$ROOT" archive --format=tar --prefix="quorvaline-$version/" HEAD -- . ':(exclude)debian' |
    gzip -9n >"$tarball"
  echo "$tarball"
}

# Unpacks the source tarball into the folder $1 as a Debian source tree,
# beside its orig tarball; prints the tree's path.
debian_source_tree() {
  local tarball version
  tarball="$(source_tarball "$1")"
  version="$(project_version)"
  ln -sf "$(basename "$tarball")" "$1/quorvaline_$version.orig.tar.gz"
  rm -rf "$1/quorvaline-$version"
  tar -xzf "$tarball" -C "$1"
  git -C "$ROOT" archive --format=tar HEAD debian | tar -xf - -C "$1/quorvaline-$version"
  echo "$1/quorvaline-$version"
}
