"""The sdist, given as --sdist, carries what the module is built from: the
package and its README, the engine, the C interface, the messages, the CMake
files that configure them and the licence, the package's tests and what they
read, and nothing else of the project; and a build that lacks one of the
tools or libraries it needs says which in one sentence."""
from __future__ import annotations

import os
import platform
import subprocess
import sys
import tarfile
from importlib import metadata
from pathlib import Path

import pytest

from conftest import SOURCE

PACKAGE = {"PKG-INFO", "setup.cfg", "setup.py", "pyproject.toml", "LICENSE", "README.md",
           "quorvaline/__init__.py", "quorvaline/_quorvaline.pyi", "quorvaline/py.typed"}
# The project's parts, whole: the top-level CMake file configures the
# program's target too, so that its sources come along.
PARTS = ["CMakeLists.txt", "cmake", "pkg", "cmd/quorvaline",
         "python/CMakeLists.txt", "python/module.h", "python/module.c", "python/errors.c",
         "python/texts.c", "python/keys.c", "python/public_key.c", "python/private_key.c",
         "python/sealing.c", "python/buffer.h", "python/old_glibc.c",
         "python/module.map", "python/tests", "tests/packaging/hardening_test.sh", "testdata/vectors.json",
         "testdata/texts.json", "examples/python/key_files.py", "docs/library.md"]


# The package's own folder: python/ in the project, the top of an sdist.
PACKAGE_FOLDER = SOURCE / "python" if (SOURCE / "python" / "setup.py").is_file() else SOURCE


def files_of(part: str) -> set[str]:
    path = SOURCE / part
    if path.is_file():
        return {part}
    return {str(file.relative_to(SOURCE)) for file in path.rglob("*")
            if file.is_file() and "__pycache__" not in file.parts}


def test_the_sdist_carries_what_the_module_is_built_from(request: pytest.FixtureRequest) -> None:
    sdist = request.config.getoption("--sdist")
    if sdist is None:
        pytest.skip("no --sdist given")
    with tarfile.open(sdist) as archive:
        top = f"quorvaline-{Path(sdist).name[len('quorvaline-'):-len('.tar.gz')]}/"
        names = {member.name[len(top):] for member in archive.getmembers() if member.isfile()}
        license = archive.extractfile(top + "LICENSE")
        assert license is not None and license.read() == (SOURCE / "LICENSE").read_bytes()
    expected = PACKAGE.union(*(files_of(part) for part in PARTS))
    assert names == expected, (sorted(names - expected), sorted(expected - names))
    assert "pkg/capi/quorvaline.h" in names and "pkg/engine/engine.cpp" in names
    assert "python/tests/test_wiping.py" in names


# A stand-in for a tool of another version: it says its version and fails at
# everything else.
OLD_CMAKE = '#!/bin/sh\n[ "$1" = --version ] && echo "cmake version 3.18.4" && exit 0\nexit 1\n'
OLD_GXX = ('#!/bin/sh\n[ "$1" = -dM ] && echo "#define __GNUC__ 11" && exit 0\n'
           'echo "g++: error: unrecognized command-line option" >&2\nexit 1\n')


def path_without(folder: Path, *names: str) -> str:
    """A PATH of one folder that holds every program of PATH but those named."""
    folder.mkdir()
    for directory in os.environ["PATH"].split(os.pathsep):
        for program in Path(directory).glob("*") if Path(directory).is_dir() else []:
            if program.name not in names and not (folder / program.name).exists():
                (folder / program.name).symlink_to(program)
    return str(folder)


def stand_in(folder: Path, name: str, script: str) -> str:
    folder.mkdir(exist_ok=True)
    (folder / name).write_text(script)
    (folder / name).chmod(0o755)
    return str(folder / name)


@pytest.mark.parametrize("missing", ["cmake", "an old cmake", "an old g++", "pkg-config", "libsodium"])
def test_a_build_without_what_it_needs_says_what_in_one_sentence(missing: str,
                                                                 tmp_path: Path) -> None:
    """Building the package from its sources, as pip does, where one of the
    build's needs is missing: the error is one sentence that names it, with
    no traceback and none of CMake's output."""
    try:
        setuptools = metadata.version("setuptools")
    except metadata.PackageNotFoundError:
        pytest.skip("this Python has no setuptools to build with")
    if tuple(int(part) for part in setuptools.split(".")[:2]) < (66, 0):
        pytest.skip(f"this Python's setuptools, {setuptools}, is older than the build needs")
    environment = {name: value for name, value in os.environ.items()
                   if name not in ("QUORVALINE_CMAKE_OPTIONS", "CXX")}
    environment["QUORVALINE_PYTHON_BUILD_DIR"] = str(tmp_path / "build")
    sentence = {
        "cmake": "the build needs cmake 3.25 or newer, and there is no cmake on PATH: install cmake",
        "an old cmake": "the build needs cmake 3.25 or newer, not 3.18.4: install a newer cmake",
        "an old g++": "the build needs g++ 12 or newer, for C++23, and {bin}/g++ is g++ 11: install "
                      "g++-12 and set CXX=g++-12",
        "pkg-config": "the build needs pkg-config, to find libsodium, and there is no pkg-config on "
                      "PATH: install pkg-config",
        "libsodium": "the build needs libsodium 1.0.18 or newer with its static library, and "
                     "pkg-config finds no libsodium: install libsodium-dev",
    }[missing].format(bin=tmp_path / "bin")
    if missing == "cmake":
        environment["PATH"] = path_without(tmp_path / "path", "cmake")
    elif missing == "an old cmake":
        environment["PATH"] = str(Path(stand_in(tmp_path / "bin", "cmake", OLD_CMAKE)).parent) + \
            os.pathsep + environment["PATH"]
    elif missing == "an old g++":
        environment["CXX"] = stand_in(tmp_path / "bin", "g++", OLD_GXX)
    elif missing == "pkg-config":
        # CMake looks in the system's folders too, where this one is.
        environment["PATH"] = path_without(tmp_path / "path", "pkg-config", "pkgconf",
                                           f"{platform.machine()}-linux-gnu-pkg-config")
        environment["QUORVALINE_CMAKE_OPTIONS"] = f"-DPKG_CONFIG_EXECUTABLE={tmp_path}/pkg-config"
    else:
        (tmp_path / "no-pkg-config-files").mkdir()
        environment["PKG_CONFIG_LIBDIR"] = str(tmp_path / "no-pkg-config-files")
    done = subprocess.run([sys.executable, "-m", "pip", "wheel", "--no-index", "--no-build-isolation",
                           "--no-deps", "--no-cache-dir", "--wheel-dir", str(tmp_path / "dist"),
                           str(PACKAGE_FOLDER)], capture_output=True, text=True, env=environment)
    output = done.stdout + done.stderr
    assert done.returncode != 0
    log = tmp_path / "build" / "cmake.log"
    assert f"error: {sentence} (CMake's output: {log})\n" in output, output
    assert "Traceback" not in output and "CMake Error" not in output, output
