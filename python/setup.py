"""Builds the quorvaline package. Its extension module is a target of the
project's CMake build (python/CMakeLists.txt), which owns the sources and the
hardening flags; the version is the project's, read from CMakeLists.txt.

Every file the build writes goes to QUORVALINE_PYTHON_BUILD_DIR, by default
build-python/ at the top of the project (the CMake tree in its cmake/
folder), so that the source tree stays clean. QUORVALINE_CMAKE_OPTIONS adds
options to CMake's configuration (scripts/python: warnings as errors).
"""
import os
import re
import shutil
import subprocess
import sys
import sysconfig
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent.parent
BUILD_DIR = Path(os.environ.get("QUORVALINE_PYTHON_BUILD_DIR", ROOT / "build-python")).resolve()


def project_version() -> str:
    match = re.search(r"project\(quorvaline VERSION ([0-9.]+)", (ROOT / "CMakeLists.txt").read_text())
    if match is None:
        raise SystemExit("setup.py: no project version in CMakeLists.txt")
    return match.group(1)


class CMakeBuild(build_ext):
    """Configures the project for this interpreter and builds the module."""

    def build_extension(self, ext: Extension) -> None:
        tree = BUILD_DIR / "cmake"
        jobs = os.environ.get("QUORVALINE_JOBS", str(os.cpu_count() or 2))
        subprocess.run(["cmake", "-S", str(ROOT), "-B", str(tree), "-DCMAKE_BUILD_TYPE=Release",
                        "-DQUORVALINE_PYTHON=ON", "-DQUORVALINE_TESTS=OFF", "-DQUORVALINE_BENCH=OFF",
                        f"-DPython3_EXECUTABLE={sys.executable}",
                        *os.environ.get("QUORVALINE_CMAKE_OPTIONS", "").split()], check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", str(tree), "--target", "quorvaline_python", "-j", jobs],
                       check=True, stdout=subprocess.DEVNULL)
        built = tree / "python" / ("_quorvaline" + sysconfig.get_config_var("EXT_SUFFIX"))
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


BUILD_DIR.mkdir(parents=True, exist_ok=True)
setup(
    version=project_version(),
    packages=["quorvaline"],
    package_data={"quorvaline": ["py.typed", "*.pyi"]},
    ext_modules=[Extension("quorvaline._quorvaline", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    options={"build": {"build_base": str(BUILD_DIR / "setuptools")},
             "egg_info": {"egg_base": str(BUILD_DIR)}},
)
