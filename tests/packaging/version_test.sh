#!/usr/bin/env bash
# The version is written once, in the top-level CMake project; every other
# place that names it is checked against it here: the npm package and its
# lock file, the Debian changelog's latest entry, the manual page's footer,
# quorvaline.h's macros (and library.md's copy of them), and the files that take it from the project (the
# Python metadata, the Windows version resource, the page's footer, which
# shows the module's qv_version) carry no number of their own.
#   version_test.sh SOURCE_DIR VERSION
set -euo pipefail
source="$1"
version="$2"
source "$(dirname "${BASH_SOURCE[0]}")/../support/shell.sh"
failures=()
expect() { [ "$2" = "$version" ] || failures+=("$1 says ${2:-nothing}"); }

expect "CMakeLists.txt" "$(sed -n 's/^project(quorvaline VERSION \([0-9.]*\) .*/\1/p' "$source/CMakeLists.txt")"
json() { /usr/bin/python3 -c 'import json, sys; d = json.load(open(sys.argv[1])); print(eval(sys.argv[2]))' "$@"; }
expect "javascript/package.json" "$(json "$source/javascript/package.json" 'd["version"]')"
expect "javascript/package-lock.json" "$(json "$source/javascript/package-lock.json" 'd["version"]')"
expect "javascript/package-lock.json's package" \
  "$(json "$source/javascript/package-lock.json" 'd["packages"][""]["version"]')"
expect "debian/changelog" \
  "$(sed -n '1s/^quorvaline (\([0-9.]*\)-[^)]*) .*/\1/p' "$source/debian/changelog")"
expect "docs/quorvaline.1" "$(sed -n '1s/^\.TH .* "quorvaline \([0-9.]*\)" .*/\1/p' "$source/docs/quorvaline.1")"
macro() { sed -n "s/^#define QV_VERSION_$2 \([0-9]*\)\( .*\)\{0,1\}$/\1/p" "$source/$1"; }
for file in pkg/capi/quorvaline.h docs/library.md; do
  expect "$file's macros" "$(macro "$file" MAJOR).$(macro "$file" MINOR).$(macro "$file" PATCH)"
done
# Taken from the project: none of these may name a version of its own.
grep -q 'version=project_version()' "$source/python/setup.py" || failures+=("setup.py does not take the project's")
grep -q '^dynamic = \["version"\]$' "$source/python/pyproject.toml" || failures+=("pyproject.toml names a version")
grep -q 'FILEVERSION @PROJECT_VERSION_MAJOR@,@PROJECT_VERSION_MINOR@,@PROJECT_VERSION_PATCH@,0' \
  "$source/cmake/windows-version.rc.in" || failures+=("the Windows resource does not take the project's")
! grep -q '"[0-9]*\.[0-9]*\.[0-9]*"' "$source/cmake/windows-version.rc.in" ||
  failures+=("the Windows resource names a version")
grep -q '<footer>quorvaline <span id="version"></span>' "$source/javascript/page/index.html" ||
  failures+=("the page's footer does not show the module's version")

[ ${#failures[@]} -eq 0 ] || fail "not version $version: $(printf '%s; ' "${failures[@]}")"
echo "version: $version everywhere"
