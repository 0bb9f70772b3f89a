# Wine and the Windows build: mingw-w64's compiler, a Wine prefix of the
# build tree's own, and the Windows tree on libsodium built for it. Sourced
# through scripts/common.sh.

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

