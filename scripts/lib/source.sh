# The project's version and its source tarball, the same bytes from any
# clone. Sourced through scripts/common.sh.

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
