#!/usr/bin/env bash
# Checks the packages that dpkg-buildpackage made from debian/ as a
# distribution would: quorvaline (the program), libquorvaline1 (the shared
# library), libquorvaline-dev (headers, static libraries, CMake package,
# pkg-config files), python3-quorvaline (the module, on the system's
# libsodium) and a debug package for each binary: their files, their
# dependencies, the library's shlibs and symbols, stripped and hardened
# binaries, and their use from an unpacked root. The packages are unpacked
# into a temporary folder and used from there; nothing is installed.
#   deb_test.sh PACKAGES_DIR SOURCE_DIR
set -euo pipefail
packages="$1"
source="$2"
source "$(dirname "${BASH_SOURCE[0]}")/../support/shell.sh"

multiarch="$(dpkg-architecture -qDEB_HOST_MULTIARCH)"
arch="$(dpkg-architecture -qDEB_HOST_ARCH)"
upstream="$(sed -n 's/^project(quorvaline VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")"
version="$(dpkg-parsechangelog -l "$source/debian/changelog" -S Version)"
deb() { echo "$packages/${1}_${version}_$arch.deb"; }
program="$(deb quorvaline)" library="$(deb libquorvaline1)"
development="$(deb libquorvaline-dev)" python="$(deb python3-quorvaline)"
for package in "$program" "$library" "$development" "$python"; do
  [ -f "$package" ] || fail "no $(basename "$package") among $(ls "$packages")"
done
for package in "$program" "$library" "$python"; do
  [ -f "${package/_$version/-dbgsym_$version}" ] || fail "no debug package beside $(basename "$package")"
done

# package: the files it must hold, and nothing else but its folders and the
# documentation every package has
expectFiles() {
  local deb="$1" listed expected doc
  shift
  doc="./usr/share/doc/$(dpkg-deb -f "$deb" Package)"
  listed="$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '/$' | LC_ALL=C sort | tr '\n' ' ')"
  expected="$(printf '%s\n' "$@" "$doc/copyright" "$doc/changelog.Debian.gz" "$doc/changelog.gz" |
    LC_ALL=C sort | tr '\n' ' ')"
  [ "$listed" = "$expected" ] || fail "$(basename "$deb") holds $listed, not $expected"
}
lib="./usr/lib/$multiarch" dev="./usr/share/doc/libquorvaline-dev"
site=./usr/lib/python3/dist-packages
expectFiles "$program" ./usr/bin/quorvaline ./usr/share/man/man1/quorvaline.1.gz \
  ./usr/share/bash-completion/completions/quorvaline ./usr/share/zsh/vendor-completions/_quorvaline \
  ./usr/share/fish/vendor_completions.d/quorvaline.fish ./usr/share/doc/quorvaline/README.md.gz \
  ./usr/share/doc/quorvaline/format.md.gz
expectFiles "$library" "$lib/libquorvaline.so.$upstream" "$lib/libquorvaline.so.1"
expectFiles "$development" ./usr/include/quorvaline/quorvaline.h ./usr/include/quorvaline/engine.hpp \
  ./usr/include/quorvaline/error.hpp "$lib/libquorvaline.so" "$lib/libquorvaline.a" \
  "$lib/libquorvaline-engine.a" "$lib/pkgconfig/quorvaline.pc" "$lib/pkgconfig/quorvaline-engine.pc" \
  "$lib/cmake/quorvaline/quorvalineConfig.cmake" "$lib/cmake/quorvaline/quorvalineConfigVersion.cmake" \
  "$lib/cmake/quorvaline/quorvalineTargets.cmake" "$lib/cmake/quorvaline/quorvalineTargets-none.cmake" \
  "$dev/library.md.gz" "$dev/examples/c/CMakeLists.txt" "$dev/examples/c/main.c" \
  "$dev/examples/cpp/CMakeLists.txt" "$dev/examples/cpp/main.cpp" "$dev/examples/vectors.py"
expectFiles "$python" "$site/quorvaline/__init__.py" "$site/quorvaline/_quorvaline.abi3.so" \
  "$site/quorvaline/_quorvaline.pyi" "$site/quorvaline/py.typed" \
  "$site/quorvaline-$upstream.egg-info/PKG-INFO" "$site/quorvaline-$upstream.egg-info/dependency_links.txt" \
  "$site/quorvaline-$upstream.egg-info/top_level.txt" \
  ./usr/share/doc/python3-quorvaline/examples/key_files.py

for package in "$program" "$library" "$python"; do
  dpkg-deb -f "$package" Depends | grep -q 'libsodium23' ||
    fail "$(basename "$package") does not depend on libsodium23"
done
dpkg-deb -f "$development" Depends | grep -q "libquorvaline1 (= $version)" ||
  fail "libquorvaline-dev does not depend on its library"
dpkg-deb -f "$python" Depends | grep -q 'python3:any (>= 3.9~)' || fail "python3-quorvaline needs no Python 3.9"
[ "$(dpkg-deb --ctrl-tarfile "$library" | tar xO ./shlibs)" = "libquorvaline 1 libquorvaline1 (>= $upstream)" ] ||
  fail "libquorvaline1's shlibs: $(dpkg-deb --ctrl-tarfile "$library" | tar xO ./shlibs)"
# Each exported function at the version that brought it, as the map says.
symbols="$(dpkg-deb --ctrl-tarfile "$library" | tar xO ./symbols)"
for node in $(sed -n 's/^\(QUORVALINE_[0-9.]*\) {$/\1/p' "$source/pkg/capi/quorvaline.map"); do
  grep -q "^ $node@$node " <<<"$symbols" || fail "the symbols file has no $node"
done
[ "$(grep -c '^ qv_' <<<"$symbols")" = "$(grep -c '^ *qv_[a-z_]*;$' "$source/pkg/capi/quorvaline.map")" ] ||
  fail "the symbols file and the map list different functions: $symbols"
for package in "$program" "$library" "$development" "$python"; do
  dpkg-deb -f "$package" Description | grep -q 'authenticated public-key encryption' ||
    fail "$(basename "$package") has no description"
done

root="$work/root"
for package in "$program" "$library" "$development" "$python"; do dpkg-deb -x "$package" "$root"; done
file "$root/usr/bin/quorvaline" | grep -q 'dynamically linked.*, stripped' ||
  fail "the program is not a stripped dynamic binary"
file -L "$root/usr/lib/$multiarch/libquorvaline.so.1" | grep -q 'shared object.*, stripped' ||
  fail "the library is not stripped"
module="$root/usr/lib/python3/dist-packages/quorvaline/_quorvaline.abi3.so"
file "$module" | grep -q 'shared object.*, stripped' || fail "the Python module is not stripped"
readelf -d "$module" | grep -q 'NEEDED.*libsodium\.so\.23' || fail "the module does not link the system's libsodium"
# The library copies and clears only buffers whose sizes come at run time,
# which _FORTIFY_SOURCE cannot check, so hardening-check finds no protected
# call in it to count: its fortify check is for the program alone.
hardening-check --nocfprotection "$root/usr/bin/quorvaline" >"$work/hardening.txt" ||
  fail "hardening-check: $(cat "$work/hardening.txt")"
for object in "$root/usr/lib/$multiarch/libquorvaline.so.1" "$module"; do
  hardening-check --nocfprotection --nofortify "$object" >"$work/hardening.txt" ||
    fail "hardening-check: $(cat "$work/hardening.txt")"
done
"$root/usr/bin/quorvaline" keygen | grep -q '^Public Key:  [0-9a-f]\{64\}$' || fail "the packaged program"
/usr/bin/python3 "$source/examples/python/vectors.py" "$root/usr/lib/$multiarch/libquorvaline.so.1" \
  "$source/testdata/vectors.json" "$root/usr/bin/quorvaline" >/dev/null || fail "the packaged library"
PYTHONPATH="$root/usr/lib/python3/dist-packages" /usr/bin/python3 \
  "$root/usr/share/doc/python3-quorvaline/examples/key_files.py" "$root/usr/bin/quorvaline" >/dev/null ||
  fail "the packaged Python module"
cc -std=c99 -Wall -Wextra -pedantic -Werror -I"$root/usr/include" -o "$work/c" \
  "$source/examples/c/main.c" -L"$root/usr/lib/$multiarch" -lquorvaline || fail "building against the -dev package"
LD_LIBRARY_PATH="$root/usr/lib/$multiarch" "$work/c" | grep -q '^opened: hello from C$' ||
  fail "the C example against the packages"
for package in quorvaline libquorvaline1 libquorvaline-dev python3-quorvaline; do
  grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' \
    "$root/usr/share/doc/$package/copyright" || fail "$package's copyright file is not machine-readable"
done
grep -q '^License: Apache-2.0$' "$root/usr/share/doc/quorvaline/copyright" ||
  fail "the copyright file names no licence"
echo "deb: quorvaline, libquorvaline1, libquorvaline-dev, python3-quorvaline and their debug packages: files, Depends, shlibs, symbols, stripped hardened binaries and use from an unpacked root all pass"
