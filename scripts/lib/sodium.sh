# libsodium from Debian's own source package, for the targets Debian has no
# build of (WebAssembly, Windows) or none fit for them (an extension module,
# which needs position-independent code). Fetched once with a private apt
# configuration, so that the system's package lists are left alone. Built
# for a target of its own and checked by its own test suite. Sourced through
# scripts/common.sh.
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
# a target whose programs this machine does not run itself), and prints the
# suite's own summary, or that it passed before on this build.
check_sodium() {
  local dir="$1"
  shift
  local stamp="$dir/install/checked"
  if [ -f "$stamp" ]; then
    echo "libsodium's own tests: passed before on this build"
    return 0
  fi
  make -C "$dir/src" -j "$JOBS" check "$@" >"$dir/check.log" 2>&1 ||
    { grep -E '^(FAIL|ERROR):' "$dir/check.log" >&2; tail -n 30 "$dir/check.log" >&2; return 1; }
  touch "$stamp"
  echo "libsodium's own tests:"
  grep -E '^# (TOTAL|PASS|SKIP|XFAIL|FAIL|XPASS|ERROR):' "$dir/check.log"
}
