#!/usr/bin/env bash
# Makes the .deb packages from a dynamically linked build tree configured
# for /usr and checks them as a distribution would: quorvaline (the program),
# libquorvaline1 (the shared library) and libquorvaline-dev (headers, static
# libraries, CMake package, pkg-config files): their files, their
# dependencies, stripped and hardened binaries, and lintian with no error or
# warning. The packages are unpacked into a temporary folder and used from
# there; nothing is installed on the host.
#   deb_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build="$1"
source="$2"
source "$(dirname "${BASH_SOURCE[0]}")/support.sh"

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" >/dev/null)
multiarch="$(dpkg-architecture -qDEB_HOST_MULTIARCH)"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
arch="$(dpkg --print-architecture)"
program="$work/quorvaline_${version}_$arch.deb"
library="$work/libquorvaline1_${version}_$arch.deb"
development="$work/libquorvaline-dev_${version}_$arch.deb"

# package: the files it must hold, and nothing else but its folders
expectFiles() {
  local deb="$1" listed expected doc
  shift
  doc="./usr/share/doc/$(dpkg-deb -f "$deb" Package)"
  listed="$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '/$' | LC_ALL=C sort | tr '\n' ' ')"
  expected="$(printf '%s\n' "$@" "$doc/copyright" "$doc/changelog.gz" | LC_ALL=C sort | tr '\n' ' ')"
  [ "$listed" = "$expected" ] || fail "$(basename "$deb") holds $listed, not $expected"
}
[ -f "$program" ] && [ -f "$library" ] && [ -f "$development" ] ||
  fail "not the three packages: $(ls "$work")"
expectFiles "$program" ./usr/bin/quorvaline ./usr/share/man/man1/quorvaline.1.gz \
  ./usr/share/bash-completion/completions/quorvaline ./usr/share/zsh/vendor-completions/_quorvaline \
  ./usr/share/fish/vendor_completions.d/quorvaline.fish
expectFiles "$library" "./usr/lib/$multiarch/libquorvaline.so.1.2.0" \
  "./usr/lib/$multiarch/libquorvaline.so.1"
expectFiles "$development" ./usr/include/quorvaline/quorvaline.h ./usr/include/quorvaline/engine.hpp \
  ./usr/include/quorvaline/error.hpp "./usr/lib/$multiarch/libquorvaline.so" \
  "./usr/lib/$multiarch/libquorvaline.a" "./usr/lib/$multiarch/libquorvaline-engine.a" \
  "./usr/lib/$multiarch/pkgconfig/quorvaline.pc" "./usr/lib/$multiarch/pkgconfig/quorvaline-engine.pc" \
  "./usr/lib/$multiarch/cmake/quorvaline/quorvalineConfig.cmake" \
  "./usr/lib/$multiarch/cmake/quorvaline/quorvalineConfigVersion.cmake" \
  "./usr/lib/$multiarch/cmake/quorvaline/quorvalineTargets.cmake" \
  "./usr/lib/$multiarch/cmake/quorvaline/quorvalineTargets-release.cmake"
! dpkg-deb -c "$program" | grep -Eq 'include/|\.a$|\.so' || fail "the program's package carries the library"
dpkg-deb -f "$program" Depends | grep -q 'libsodium23' || fail "quorvaline does not depend on libsodium23"
dpkg-deb -f "$library" Depends | grep -q 'libsodium23' || fail "libquorvaline1 does not depend on libsodium23"
dpkg-deb -f "$development" Depends | grep -q "libquorvaline1 (= $version)" ||
  fail "libquorvaline-dev does not depend on its library"
[ "$(dpkg-deb --ctrl-tarfile "$library" | tar xO ./shlibs)" = "libquorvaline 1 libquorvaline1 (>= $version)" ] ||
  fail "libquorvaline1 has no shlibs"
for deb in "$program" "$library" "$development"; do
  dpkg-deb -f "$deb" Description | grep -q 'authenticated public-key encryption' ||
    fail "$(basename "$deb") has no description"
done

root="$work/root"
for deb in "$program" "$library" "$development"; do dpkg-deb -x "$deb" "$root"; done
file "$root/usr/bin/quorvaline" | grep -q 'dynamically linked.*, stripped' ||
  fail "the program is not a stripped dynamic binary"
file -L "$root/usr/lib/$multiarch/libquorvaline.so.1" | grep -q 'shared object.*, stripped' ||
  fail "the library is not stripped"
# The library copies and clears only buffers whose sizes come at run time,
# which _FORTIFY_SOURCE cannot check, so hardening-check finds no protected
# call in it to count: its fortify check is for the program alone.
hardening-check --nocfprotection "$root/usr/bin/quorvaline" >"$work/hardening.txt" ||
  fail "hardening-check: $(cat "$work/hardening.txt")"
hardening-check --nocfprotection --nofortify "$root/usr/lib/$multiarch/libquorvaline.so.1" \
  >"$work/hardening.txt" || fail "hardening-check: $(cat "$work/hardening.txt")"
"$root/usr/bin/quorvaline" keygen | grep -q '^Public Key:  [0-9a-f]\{64\}$' || fail "the packaged program"
/usr/bin/python3 "$source/examples/python/vectors.py" "$root/usr/lib/$multiarch/libquorvaline.so.1" \
  "$source/testdata/vectors.json" "$root/usr/bin/quorvaline" >/dev/null || fail "the packaged library"
cc -std=c99 -Wall -Wextra -pedantic -Werror -I"$root/usr/include" -o "$work/c" \
  "$source/examples/c/main.c" -L"$root/usr/lib/$multiarch" -lquorvaline || fail "building against the -dev package"
LD_LIBRARY_PATH="$root/usr/lib/$multiarch" "$work/c" | grep -q '^opened: hello from C$' ||
  fail "the C example against the packages"
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' \
  "$root/usr/share/doc/quorvaline/copyright" || fail "the copyright file is not machine-readable"
grep -q '^License: Apache-2.0$' "$root/usr/share/doc/quorvaline/copyright" ||
  fail "the copyright file names no licence"

# lintian refuses to run as root without this; it reads the packages only.
lintian --allow-root --tag-display-limit 0 "$program" "$library" "$development" >"$work/lintian.txt" 2>&1 || true
! grep -E '^(E|W): ' "$work/lintian.txt" || fail "lintian reports the lines above"
echo "deb: quorvaline, libquorvaline1 and libquorvaline-dev: files, Depends, shlibs, stripped hardened binaries, use from an unpacked root and lintian all pass"
