#!/usr/bin/env bash
# Installs the build tree into a temporary prefix and checks what lands
# there; builds and runs the C++ and C examples against it, each through the
# CMake package and through pkg-config; runs the ctypes example against the
# installed shared library; makes the release tarball and runs the program
# from it, trading messages with this machine. Nothing is installed outside the temporary folder. In a cross
# build the consumers are built with the build's own toolchain and run under
# the emulator given after the folders, and the ctypes example, which needs a
# library of the host's architecture, does not run. (The Python package's
# example is run by its own tests, scripts/python.)
#   install_test.sh BUILD_DIR SOURCE_DIR PROCESSOR [EMULATOR...]
set -euo pipefail
build="$1"
source="$2"
processor="$3"
shift 3
emulator=("$@")
source "$(dirname "${BASH_SOURCE[0]}")/../support/shell.sh"

cached() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
# The build's compilers, and the pkg-config folders of a cross build's
# toolchain, which the test is given in QUORVALINE_CC, QUORVALINE_CXX and
# QUORVALINE_PKG_CONFIG_LIBDIR, and its linker flags in QUORVALINE_LDFLAGS.
cc="${QUORVALINE_CC:-cc}" cxx="${QUORVALINE_CXX:-g++}"
read -r -a ldflags <<<"${QUORVALINE_LDFLAGS:-}"
toolchain=()
if [ -n "$(cached CMAKE_TOOLCHAIN_FILE)" ]; then
  toolchain=(-DCMAKE_TOOLCHAIN_FILE="$(cached CMAKE_TOOLCHAIN_FILE)")
  [ -z "${QUORVALINE_PKG_CONFIG_LIBDIR:-}" ] || export PKG_CONFIG_LIBDIR="$QUORVALINE_PKG_CONFIG_LIBDIR"
fi
run() { "${emulator[@]}" "$@"; }

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
libdir="$(cd "$prefix" && dirname "$(find . -name libquorvaline-engine.a)")"
for file in bin/quorvaline share/man/man1/quorvaline.1.gz share/bash-completion/completions/quorvaline \
  share/zsh/site-functions/_quorvaline share/fish/vendor_completions.d/quorvaline.fish \
  share/doc/quorvaline/LICENSE share/doc/quorvaline/README.md share/doc/quorvaline/format.md \
  share/doc/quorvaline/library.md \
  include/quorvaline/engine.hpp include/quorvaline/error.hpp include/quorvaline/quorvaline.h \
  "$libdir/libquorvaline-engine.a" "$libdir/libquorvaline.a" "$libdir/libquorvaline.so.1" \
  "$libdir/libquorvaline.so" "$libdir/cmake/quorvaline/quorvalineConfig.cmake" \
  "$libdir/pkgconfig/quorvaline.pc" "$libdir/pkgconfig/quorvaline-engine.pc"; do
  [ -e "$prefix/$file" ] || fail "not installed: $file"
done
# And nothing else: each file the install carries is one of those, the
# library's real file, or the CMake package's version and targets.
installed="$(cd "$prefix" && find . \( -type f -o -type l \) | sed "s|^\./||; s|^${libdir#./}/|LIBDIR/|" |
  sed 's|^LIBDIR/cmake/quorvaline/quorvalineTargets-[a-z]*\.cmake$|LIBDIR/cmake/quorvaline/quorvalineTargets-CONFIG.cmake|' |
  LC_ALL=C sort | tr '\n' ' ')"
expected="LIBDIR/cmake/quorvaline/quorvalineConfig.cmake"
expected+=" LIBDIR/cmake/quorvaline/quorvalineConfigVersion.cmake"
expected+=" LIBDIR/cmake/quorvaline/quorvalineTargets-CONFIG.cmake"
expected+=" LIBDIR/cmake/quorvaline/quorvalineTargets.cmake LIBDIR/libquorvaline-engine.a"
expected+=" LIBDIR/libquorvaline.a LIBDIR/libquorvaline.so LIBDIR/libquorvaline.so.1"
expected+=" LIBDIR/libquorvaline.so.1.2.0 LIBDIR/pkgconfig/quorvaline-engine.pc"
expected+=" LIBDIR/pkgconfig/quorvaline.pc bin/quorvaline include/quorvaline/engine.hpp"
expected+=" include/quorvaline/error.hpp include/quorvaline/quorvaline.h"
expected+=" share/bash-completion/completions/quorvaline share/doc/quorvaline/LICENSE"
expected+=" share/doc/quorvaline/README.md share/doc/quorvaline/format.md"
expected+=" share/doc/quorvaline/library.md share/fish/vendor_completions.d/quorvaline.fish"
expected+=" share/man/man1/quorvaline.1.gz share/zsh/site-functions/_quorvaline "
[ "$installed" = "$expected" ] || fail "the install carries: $installed"
[ "$(readlink "$prefix/$libdir/libquorvaline.so.1")" = libquorvaline.so.1.2.0 ] ||
  fail "libquorvaline.so.1 is not a link to libquorvaline.so.1.2.0"
for internal in include/quorvaline/hex.hpp include/quorvaline/hkdf.hpp \
  include/quorvaline/primitives.hpp include/quorvaline/seal.hpp include/quorvaline/secret.hpp \
  share/doc/quorvaline/copyright share/doc/quorvaline/changelog.gz LICENSE README.md; do
  [ ! -e "$prefix/$internal" ] || fail "installed, but only a package should carry it: $internal"
done
run "$prefix/bin/quorvaline" keygen | grep -q '^Public Key:  [0-9a-f]\{64\}$' || fail "installed program"
gzip -dc "$prefix/share/man/man1/quorvaline.1.gz" | cmp -s - "$source/docs/quorvaline.1" ||
  fail "the installed manual page is not docs/quorvaline.1"

cmake -S "$source/examples/cpp" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$prefix" "${toolchain[@]}" >/dev/null
cmake --build "$work/consumer" >/dev/null
run "$work/consumer/consumer" >"$work/consumer.out" || fail "consumer: $(cat "$work/consumer.out")"
grep -q '^opened: hello from a consumer$' "$work/consumer.out" || fail "consumer did not open"
grep -q '^altered copy: refused, it could not be authenticated$' "$work/consumer.out" ||
  fail "consumer opened an altered copy"

pcdir="$prefix/$libdir/pkgconfig"
grep -qx 'License: Apache-2.0' "$pcdir/quorvaline.pc" || fail "the pkg-config file names no licence"
grep -q 'set(quorvaline_LICENSE "Apache-2.0")' "$prefix/$libdir/cmake/quorvaline/quorvalineConfig.cmake" ||
  fail "the CMake package names no licence"
# Linked statically, the C library needs libsodium, which pkg-config names
# only through the file's Requires.private.
PKG_CONFIG_PATH="$pcdir" pkg-config --static --libs quorvaline | grep -Eq '(^| )-lsodium( |$)' ||
  fail "pkg-config --static --libs quorvaline does not name libsodium"
flags="$(PKG_CONFIG_PATH="$pcdir" pkg-config --cflags --libs quorvaline-engine)"
# shellcheck disable=SC2086  # the flags are separate words
"$cxx" -o "$work/consumer-pc" "$source/examples/cpp/main.cpp" $flags "${ldflags[@]}"
run "$work/consumer-pc" | grep -q '^opened: hello from a consumer$' || fail "pkg-config consumer"

cmake -S "$source/tests/packaging/clash" -B "$work/clash" -DCMAKE_PREFIX_PATH="$prefix" "${toolchain[@]}" \
  >"$work/clash.log" 2>&1 ||
  fail "the CMake package clashes with a consumer's own libsodium: $(cat "$work/clash.log")"
cmake --build "$work/clash" >/dev/null || fail "the clash consumer did not build"

# The C example, through the CMake package and through pkg-config, strict C99.
cmake -S "$source/examples/c" -B "$work/c" -DCMAKE_PREFIX_PATH="$prefix" "${toolchain[@]}" >/dev/null
cmake --build "$work/c" >/dev/null || fail "the C example did not build through the CMake package"
flags="$(PKG_CONFIG_PATH="$pcdir" pkg-config --cflags --libs quorvaline)"
# shellcheck disable=SC2086
"$cc" -std=c99 -Wall -Wextra -pedantic -Werror -o "$work/c-pc" "$source/examples/c/main.c" $flags \
  "${ldflags[@]}" ||
  fail "the C example did not build through pkg-config"
for program in "$work/c/c_consumer" "$work/c-pc"; do
  LD_LIBRARY_PATH="$prefix/$libdir" run "$program" >"$work/c.out" || fail "$program: $(cat "$work/c.out")"
  grep -q '^opened: hello from C$' "$work/c.out" || fail "$program did not open"
  grep -q '^altered copy: message could not be authenticated' "$work/c.out" ||
    fail "$program opened an altered copy"
done
# The ctypes example loads the library into the host's Python, so only a
# library of the host's own architecture.
if [ ${#toolchain[@]} -eq 0 ]; then
  /usr/bin/python3 "$source/examples/python/vectors.py" "$prefix/$libdir/libquorvaline.so.1" \
    "$source/testdata/vectors.json" "$prefix/bin/quorvaline" >/dev/null || fail "the ctypes example"
fi

if ! grep -q '^QUORVALINE_STATIC:BOOL=ON$' "$build/CMakeCache.txt"; then
  echo "install: prefix, consumer and pkg-config work (the tarball comes from a static build)"
  exit 0
fi
(cd "$work" && cpack -G TGZ --config "$build/CPackConfig.cmake" >/dev/null)
name="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
name="quorvaline-$name-linux-$processor"
tarball="$work/$name.tar.gz"
[ -f "$tarball" ] || fail "no $name.tar.gz"
listing="$(tar tzf "$tarball" | grep -v '/$' | sort | tr '\n' ' ')"
expected="$name/LICENSE $name/README.md $name/bin/quorvaline $name/share/bash-completion/completions/quorvaline $name/share/fish/vendor_completions.d/quorvaline.fish $name/share/man/man1/quorvaline.1.gz $name/share/zsh/site-functions/_quorvaline "
[ "$listing" = "$expected" ] || fail "the tarball holds: $listing"
twice="$(tar tzf "$tarball" | sort | uniq -d | tr '\n' ' ')"
[ -z "$twice" ] || fail "the tarball lists these more than once: $twice"
tar xzf "$tarball" -C "$work"
program="$work/$name/bin/quorvaline"
! readelf -d "$program" | grep -q NEEDED || fail "the tarball's program needs shared libraries"
env -i "${emulator[@]}" "$program" keygen | grep -q '^Private Key: [0-9a-f]\{64\}$' || fail "the tarball's program"
# Messages sealed on this machine (the vectors, and a second implementation
# of the format in its Python) open with the tarball's program, and what the
# program seals opens there.
command="$program"
if [ ${#emulator[@]} -gt 0 ]; then
  command="$work/tarball-program"
  printf '#!/bin/sh\nexec %s "%s" "$@"\n' "${emulator[*]}" "$program" >"$command"
  chmod +x "$command"
fi
/usr/bin/python3 "$source/tests/engine/format_independent.py" "$source/testdata/vectors.json" "$command" \
  >"$work/trade.out" 2>&1 || fail "the tarball's program and this machine: $(cat "$work/trade.out")"
echo "install: prefix, consumer, pkg-config and the release tarball all work"
