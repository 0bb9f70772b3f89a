"""Builds the quorvaline package. Its extension module is a target of the
project's CMake build (python/CMakeLists.txt), which owns the sources and the
hardening flags; the version is the project's, read from CMakeLists.txt.

In the repository the project is this folder's parent. The sdist carries the
parts of it that the module is built from (SDIST_PARTS) beside this file,
so that it builds on its own.

The wheel is tagged cp39-abi3, its module being built against the limited
API, and manylinux_2_X for the newest GLIBC_2.X its module references.

Every file the build writes goes to QUORVALINE_PYTHON_BUILD_DIR, by default
build-python/ at the top of the project (the CMake tree in its cmake/
folder), so that the source tree stays clean. QUORVALINE_CMAKE_OPTIONS adds
options to CMake's configuration (scripts/python: warnings as errors).

CMake's output goes to cmake.log there. When the build fails, what it needs
and did not find is said in one sentence (needs() below), with the log's
name, in place of CMake's own output.
"""
from __future__ import annotations

import os
import re
import shutil
import subprocess
import sys
import sysconfig
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext
from setuptools.command.install import install
from setuptools.command.sdist import sdist
from setuptools.errors import ExecError

try:  # setuptools 70.1 on has its own
    from setuptools.command.bdist_wheel import bdist_wheel
except ImportError:
    from wheel.bdist_wheel import bdist_wheel

HERE = Path(__file__).resolve().parent
ROOT = HERE if (HERE / "pkg").is_dir() else HERE.parent
BUILD_DIR = Path(os.environ.get("QUORVALINE_PYTHON_BUILD_DIR", ROOT / "build-python")).resolve()
MODULE = "quorvaline._quorvaline"
# What of the project the module is built from: the engine, the C interface
# and the words of its errors, the CMake files that configure them (the top-level one
# configures the program's target too, so that its sources come along), the
# module's own sources, and the licence; and the package's tests with the
# files they read.
SDIST_PARTS = ["CMakeLists.txt", "LICENSE", "cmake", "pkg", "cmd/quorvaline",
               "python/CMakeLists.txt", "python/module.h", "python/module.c", "python/errors.c",
               "python/texts.c", "python/keys.c", "python/public_key.c", "python/private_key.c",
               "python/sealing.c", "python/buffer.h",
               "python/old_glibc.c", "python/module.map", "python/tests", "tests/packaging/hardening_test.sh",
               "testdata/vectors.json", "testdata/texts.json", "examples/python/key_files.py",
               "docs/library.md"]


def project_version() -> str:
    match = re.search(r"project\(quorvaline VERSION ([0-9.]+)", (ROOT / "CMakeLists.txt").read_text())
    if match is None:
        raise SystemExit("setup.py: no project version in CMakeLists.txt")
    return match.group(1)


# The architecture of a wheel's platform tag for each ELF machine a Debian
# release architecture builds: the module's own, so that a cross build is
# tagged for what it runs on.
ELF_ARCHITECTURES = {62: "x86_64", 183: "aarch64", 3: "i686", 40: "armv7l", 21: "ppc64le",
                     22: "s390x"}


def architecture_of(module: Path) -> str:
    header = module.read_bytes()[:20]
    machine = int.from_bytes(header[18:20], "big" if header[5] == 2 else "little")
    if machine not in ELF_ARCHITECTURES:
        raise SystemExit(f"setup.py: {module} is for ELF machine {machine}, which has no wheel tag here")
    return ELF_ARCHITECTURES[machine]


def glibc_needed(module: Path) -> int:
    """X of the newest GLIBC_2.X among the versions the module needs, as its
    version references (.gnu.version_r) list them."""
    listing = subprocess.run(["readelf", "--version-info", "--wide", str(module)], check=True,
                             capture_output=True, text=True).stdout
    needed = [int(minor) for minor in re.findall(r"Name: GLIBC_2\.([0-9]+)", listing)]
    if not needed:
        raise SystemExit(f"setup.py: {module} references no GLIBC_2.X version")
    return max(needed)


def version_of(text: str) -> tuple[int, ...]:
    match = re.search(r"([0-9]+)\.([0-9]+)", text)
    return (int(match.group(1)), int(match.group(2))) if match else (0, 0)


def output_of(*command: str) -> str | None:
    """What the command prints, or None when it cannot run or fails."""
    try:
        done = subprocess.run(command, capture_output=True, text=True, input="")
    except OSError:
        return None
    return done.stdout if done.returncode == 0 else None


def needs(tree: Path) -> str | None:
    """The first of the build's tools and libraries that is missing or too
    old, as a sentence, or None when all are there."""
    cmake = output_of("cmake", "--version")
    if cmake is None:
        return "the build needs cmake 3.25 or newer, and there is no cmake on PATH: install cmake"
    if version_of(cmake) < (3, 25):
        return f"the build needs cmake 3.25 or newer, not {cmake.split()[2]}: install a newer cmake"
    cache = tree / "CMakeCache.txt"
    chosen = re.search(r"^CMAKE_CXX_COMPILER:\w+=(.+)$", cache.read_text(), re.M) \
        if cache.is_file() else None
    compiler = chosen.group(1) if chosen else os.environ.get("CXX", "c++")
    macros = output_of(compiler, "-dM", "-E", "-x", "c++", "-")
    if macros is None:
        return f"the build needs g++ 12 or newer, and {compiler} does not run: install g++"
    gnu = re.search(r"^#define __GNUC__ ([0-9]+)$", macros, re.M)
    if "__clang__" not in macros and (gnu is None or int(gnu.group(1)) < 12):
        return (f"the build needs g++ 12 or newer, for C++23, and {compiler} is g++ "
                f"{gnu.group(1) if gnu else 'of no known version'}: install g++-12 and set CXX=g++-12")
    if output_of("pkg-config", "--version") is None:
        return ("the build needs pkg-config, to find libsodium, and there is no pkg-config on PATH: "
                "install pkg-config")
    libdir = output_of("pkg-config", "--variable=libdir", "libsodium")
    if libdir is None:
        return ("the build needs libsodium 1.0.18 or newer with its static library, and pkg-config "
                "finds no libsodium: install libsodium-dev")
    if not (Path(libdir.strip()) / "libsodium.a").is_file():
        return (f"the build needs libsodium's static library, libsodium.a, and {libdir.strip()} "
                f"has none: install libsodium-dev, or build libsodium with --enable-static")
    headers = Path(sysconfig.get_path("include"))
    if not (headers / "Python.h").is_file():
        return (f"the build needs this Python's headers, and {headers} has no Python.h: install "
                f"them (for Debian's Python, python3-dev)")
    return None


class CMakeBuild(build_ext):
    """Configures the project for this interpreter and builds the module."""

    def build_extension(self, ext: Extension) -> None:
        tree = BUILD_DIR / "cmake"
        jobs = os.environ.get("QUORVALINE_JOBS", str(os.cpu_count() or 2))
        log = BUILD_DIR / "cmake.log"
        with log.open("w") as output:
            for command in (["cmake", "-S", str(ROOT), "-B", str(tree), "-DCMAKE_BUILD_TYPE=Release",
                             "-DQUORVALINE_PYTHON=ON", "-DQUORVALINE_TESTS=OFF",
                             "-DQUORVALINE_BENCH=OFF", f"-DPython3_EXECUTABLE={sys.executable}",
                             *os.environ.get("QUORVALINE_CMAKE_OPTIONS", "").split()],
                            ["cmake", "--build", str(tree), "--target", "quorvaline_python", "-j", jobs]):
                try:
                    done = subprocess.run(command, stdout=output, stderr=subprocess.STDOUT).returncode
                except OSError:
                    done = -1
                if done != 0:
                    missing = needs(tree) or ("CMake could not configure the project"
                                              if command[1] == "-S" else "the module did not build")
                    raise ExecError(f"{missing} (CMake's output: {log})")
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(tree / "python" / "_quorvaline.abi3.so", target)


class Install(install):
    """Debian's setuptools (its wheel in /usr/share/python-wheels too) asks
    the install command for two options of Debian's own Python: with them
    unset here, as they are by default there, it installs for any CPython."""

    install_layout = None
    prefix_option = None


class Wheel(bdist_wheel):
    """cp39-abi3, and manylinux_2_X_ARCH for the glibc the built module needs
    and the architecture it is for."""

    def finalize_options(self) -> None:
        self.py_limited_api = "cp39"
        super().finalize_options()

    def get_tag(self) -> tuple[str, str, str]:
        python, abi, platform = super().get_tag()
        if platform.startswith("linux_"):
            module = Path(self.get_finalized_command("build_ext").get_ext_fullpath(MODULE))
            platform = f"manylinux_2_{glibc_needed(module)}_{architecture_of(module)}"
        return python, abi, platform


class SourceDistribution(sdist):
    """The package's files and, beside them, the project's parts that the
    module is built from."""

    def make_release_tree(self, base_dir: str, files: list[str]) -> None:
        super().make_release_tree(base_dir, files)
        for part in SDIST_PARTS:
            source, copy = ROOT / part, Path(base_dir) / part
            copy.parent.mkdir(parents=True, exist_ok=True)
            if source.is_dir():
                shutil.copytree(source, copy, dirs_exist_ok=True,
                                ignore=shutil.ignore_patterns("__pycache__"))
            else:
                shutil.copyfile(source, copy)


BUILD_DIR.mkdir(parents=True, exist_ok=True)
setup(
    version=project_version(),
    packages=["quorvaline"],
    package_data={"quorvaline": ["py.typed", "*.pyi"]},
    ext_modules=[Extension(MODULE, sources=[], py_limited_api=True)],
    cmdclass={"build_ext": CMakeBuild, "bdist_wheel": Wheel, "sdist": SourceDistribution,
              "install": Install},
    options={"build": {"build_base": str(BUILD_DIR / "setuptools")},
             "egg_info": {"egg_base": str(BUILD_DIR)}},
)
