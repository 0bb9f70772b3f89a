#!/usr/bin/env bash
# Makes the .deb from a dynamically linked build tree and checks it as a
# distribution would: its files, its dependencies, a stripped and hardened
# program, and lintian with no error or warning. The package is unpacked into
# a temporary folder and run from there; nothing is installed on the host.
#   deb_test.sh BUILD_DIR
set -euo pipefail
build="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" >/dev/null)
deb="$(find "$work" -maxdepth 1 -name 'quorvaline_*_*.deb')"
[ -n "$deb" ] || fail "no quorvaline_<version>_<arch>.deb"

contents="$(dpkg-deb -c "$deb")"
for file in ./usr/bin/quorvaline ./usr/share/man/man1/quorvaline.1.gz \
  ./usr/share/bash-completion/completions/quorvaline ./usr/share/zsh/vendor-completions/_quorvaline \
  ./usr/share/fish/vendor_completions.d/quorvaline.fish ./usr/share/doc/quorvaline/copyright \
  ./usr/share/doc/quorvaline/changelog.gz; do
  grep -q " $file\$" <<<"$contents" || fail "the .deb lacks $file"
done
! grep -Eq 'include/|\.a$|cmake/|pkgconfig' <<<"$contents" || fail "the .deb carries the library"
dpkg-deb -f "$deb" Depends | grep -q 'libsodium23' || fail "the .deb does not depend on libsodium23"
dpkg-deb -f "$deb" Description | grep -q 'authenticated public-key encryption' ||
  fail "the .deb has no description"

root="$work/root"
dpkg-deb -x "$deb" "$root"
program="$root/usr/bin/quorvaline"
file "$program" | grep -q 'dynamically linked.*, stripped' || fail "the program is not a stripped dynamic binary"
hardening-check --nocfprotection "$program" >"$work/hardening.txt" ||
  fail "hardening-check: $(cat "$work/hardening.txt")"
"$program" keygen | grep -q '^Public Key:  [0-9a-f]\{64\}$' || fail "the packaged program"
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' \
  "$root/usr/share/doc/quorvaline/copyright" || fail "the copyright file is not machine-readable"
grep -q '^License: Apache-2.0$' "$root/usr/share/doc/quorvaline/copyright" ||
  fail "the copyright file names no licence"

# lintian refuses to run as root without this; it reads the package only.
lintian --allow-root --tag-display-limit 0 "$deb" >"$work/lintian.txt" 2>&1 || true
! grep -E '^(E|W): ' "$work/lintian.txt" || fail "lintian reports the lines above"
echo "deb: files, Depends, stripped hardened program, copyright and lintian all pass"
