# The Python package's wheel, built with Debian's Python and installed into
# a fresh venv. Sourced through scripts/common.sh.

# The Python package: Debian's Python headers and build tools to make the
# wheel and the sdist, venv to install them, pytest and mypy to check it,
# what pytest needs on Pythons before 3.11, and the wheels of setuptools and
# wheel that build the sdist for another CPython.
PYTHON_PACKAGES=(python3-dev python3-setuptools python3-build python3-wheel python3-venv
  python3-pytest python3-mypy python3-exceptiongroup python3-tomli python3-setuptools-whl
  python3-wheel-whl)

# Builds the Python package's wheel into $1/dist with Debian's Python, its
# CMake tree in $1/cmake configured with the options after $1, and installs
# it into a fresh venv, $1/venv, that sees Debian's Python packages too.
# Prints the wheel's path.
python_wheel() {
  local dir="$1"
  shift
  mkdir -p "$dir"
  rm -rf "$dir/dist" "$dir/venv"
  if ! QUORVALINE_PYTHON_BUILD_DIR="$dir" QUORVALINE_CMAKE_OPTIONS="$*" \
    /usr/bin/python3 -m build --no-isolation --wheel --outdir "$dir/dist" "$ROOT/python" >"$dir/build.log" 2>&1; then
    cat "$dir/build.log" >&2
    return 1
  fi
  local wheel
  wheel="$(echo "$dir"/dist/quorvaline-*.whl)"
  /usr/bin/python3 -m venv --system-site-packages "$dir/venv"
  "$dir/venv/bin/pip" install --quiet --no-index --no-build-isolation "$wheel" >&2
  echo "$wheel"
}
