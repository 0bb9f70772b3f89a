#!/usr/bin/env bash
# scripts/release/checksums on a folder of stand-in artifacts: SHA256SUMS covers
# every file, and signify-openbsd checks its detached signature, made with a
# throwaway key, as the README tells a user to; a changed artifact, a changed
# SHA256SUMS and another key are each refused; with no key there is no
# signature.
#   checksums_test.sh SOURCE_DIR
set -euo pipefail
source="$1"
source "$(dirname "${BASH_SOURCE[0]}")/../support/shell.sh"
command -v signify-openbsd >/dev/null || { echo "checksums: not run: no signify-openbsd"; exit 77; }

dist="$work/dist"
mkdir -p "$dist/debian"
printf 'a\0b' >"$dist/quorvaline-9.9.9.tar.gz"
printf '' >"$dist/debian/quorvaline_9.9.9-1_amd64.deb"
echo page >"$dist/quorvaline-page-9.9.9.html"
"$source/scripts/release/checksums" "$dist"
[ ! -e "$dist/SHA256SUMS.sig" ] || fail "a signature with no key"
[ "$(wc -l <"$dist/SHA256SUMS")" = 3 ] || fail "SHA256SUMS: $(cat "$dist/SHA256SUMS")"
(cd "$dist" && sha256sum --check --strict --quiet SHA256SUMS) || fail "SHA256SUMS does not check"

signify-openbsd -G -n -p "$work/release.pub" -s "$work/release.sec" >/dev/null
signify-openbsd -G -n -p "$work/other.pub" -s "$work/other.sec" >/dev/null
QUORVALINE_RELEASE_KEY="$work/release.sec" "$source/scripts/release/checksums" "$dist"
grep -q '^SHA256 (debian/quorvaline_9.9.9-1_amd64.deb) = ' "$dist/SHA256SUMS" || fail "SHA256SUMS: $(cat "$dist/SHA256SUMS")"
! grep -q 'SHA256SUMS' "$dist/SHA256SUMS" || fail "SHA256SUMS lists itself or its signature"
# key folder: what a user runs in the release's folder
check() {
  (cd "$2" && signify-openbsd -V -q -p "$1" -m SHA256SUMS -x SHA256SUMS.sig 2>/dev/null &&
    sha256sum --check --strict --quiet SHA256SUMS >/dev/null 2>&1)
}
check "$work/release.pub" "$dist" || fail "the signed release does not check"
! check "$work/other.pub" "$dist" || fail "another key's public key checks the signature"
cp -r "$dist" "$work/changed" && printf 'a\0c' >"$work/changed/quorvaline-9.9.9.tar.gz"
! check "$work/release.pub" "$work/changed" || fail "a changed artifact checks"
# The artifact changed and SHA256SUMS written anew for it, under the old signature.
cp -r "$work/changed" "$work/resummed" && "$source/scripts/release/checksums" "$work/resummed"
cp "$dist/SHA256SUMS.sig" "$work/resummed/"
! check "$work/release.pub" "$work/resummed" || fail "a changed SHA256SUMS checks"
echo "checksums: SHA256SUMS and its signature check, and a changed file, SHA256SUMS or key is refused"
