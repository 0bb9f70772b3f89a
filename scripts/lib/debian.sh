# The Debian source package: the tools that build and judge it, and its
# source tree made from the source tarball. Sourced through scripts/common.sh.

# Debian's tools for building the source package and its binaries, judging
# them with lintian and checking them (hardening-check is in devscripts);
# the packages' Build-Depends come from debian/control through apt-get
# build-dep.
DEBIAN_PACKAGES=(dpkg-dev debhelper dh-python lintian devscripts file)

# Unpacks the source tarball into the folder $1 as a Debian source tree,
# beside its orig tarball; prints the tree's path.
debian_source_tree() {
  local tarball version
  tarball="$(source_tarball "$1")"
  version="$(project_version)"
  ln -sf "$(basename "$tarball")" "$1/quorvaline_$version.orig.tar.gz"
  rm -rf "$1/quorvaline-$version"
  tar -xzf "$tarball" -C "$1"
  git -C "$ROOT" archive --format=tar HEAD debian | tar -xf - -C "$1/quorvaline-$version"
  echo "$1/quorvaline-$version"
}
