#!/usr/bin/env bash
# Installs the build tree into a temporary prefix and checks what lands
# there; builds and runs examples/consumer against it through the CMake
# package and through pkg-config; makes the .deb and checks its contents and,
# when running as root, installs it, runs it and removes it.
#   install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build="$1"
source="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
libdir="$(cd "$prefix" && dirname "$(find . -name libquorvaline-engine.a)")"
for file in bin/quorvaline share/man/man1/quorvaline.1 share/bash-completion/completions/quorvaline \
  include/quorvaline/engine.hpp include/quorvaline/error.hpp include/quorvaline/hex.hpp \
  "$libdir/libquorvaline-engine.a" "$libdir/cmake/quorvaline/quorvalineConfig.cmake" \
  "$libdir/pkgconfig/quorvaline.pc"; do
  [ -f "$prefix/$file" ] || fail "not installed: $file"
done
for internal in primitives.hpp seal.hpp; do
  [ ! -e "$prefix/include/quorvaline/$internal" ] || fail "internal header installed: $internal"
done
"$prefix/bin/quorvaline" keygen | grep -q '^Public Key:  [0-9a-f]\{64\}$' || fail "installed program"

cmake -S "$source/examples/consumer" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/consumer" >/dev/null
"$work/consumer/consumer" >"$work/consumer.out" || fail "consumer: $(cat "$work/consumer.out")"
grep -q '^opened: hello from a consumer$' "$work/consumer.out" || fail "consumer did not open"
grep -q '^altered copy: message could not be authenticated$' "$work/consumer.out" ||
  fail "consumer opened an altered copy"

flags="$(PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig" pkg-config --cflags --libs quorvaline)"
# shellcheck disable=SC2086  # the flags are separate words
g++ -std=c++23 -o "$work/consumer-pc" "$source/examples/consumer/main.cpp" $flags
"$work/consumer-pc" | grep -q '^opened: hello from a consumer$' || fail "pkg-config consumer"

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" >/dev/null)
deb="$(find "$work" -maxdepth 1 -name 'quorvaline_*_*.deb')"
[ -n "$deb" ] || fail "no quorvaline_<version>_<arch>.deb"
contents="$(dpkg-deb -c "$deb")"
for file in ./usr/bin/quorvaline ./usr/share/man/man1/quorvaline.1 \
  ./usr/share/bash-completion/completions/quorvaline; do
  grep -q " $file" <<<"$contents" || fail "the .deb lacks $file"
done
! grep -q 'include/quorvaline' <<<"$contents" || fail "the .deb carries the headers"
dpkg-deb -f "$deb" Description | grep -q 'authenticated public-key encryption' ||
  fail "the .deb has no description"

if [ "$(id -u)" -eq 0 ] && [ ! -e /usr/bin/quorvaline ]; then
  dpkg -i "$deb" >/dev/null
  trap 'dpkg -r quorvaline >/dev/null; rm -rf "$work"' EXIT
  /usr/bin/quorvaline keygen | grep -q '^Private Key: [0-9a-f]\{64\}$' || fail "the installed .deb"
  man -w quorvaline >/dev/null 2>&1 || [ ! -x /usr/bin/man ] || fail "man cannot find the page"
  echo "install: prefix, consumer, pkg-config and the .deb (installed, run, removed) all work"
else
  echo "install: prefix, consumer, pkg-config and the .deb contents work (dpkg -i needs root)"
fi
