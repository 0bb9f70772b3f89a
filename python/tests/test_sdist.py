"""The sdist, given as --sdist, carries what the module is built from: the
package, the engine, the C interface, the messages, the CMake files that
configure them and the licence, and nothing else of the project."""
from __future__ import annotations

import tarfile
from pathlib import Path

import pytest

from conftest import SOURCE

PACKAGE = {"PKG-INFO", "setup.cfg", "setup.py", "pyproject.toml", "LICENSE",
           "quorvaline/__init__.py", "quorvaline/_quorvaline.pyi", "quorvaline/py.typed"}
# The project's parts, whole: the top-level CMake file configures the
# program's target too, so that its sources come along.
PARTS = ["CMakeLists.txt", "cmake", "pkg", "cmd/quorvaline",
         "python/CMakeLists.txt", "python/module.c", "python/buffer.h", "python/old_glibc.c",
         "python/module.map"]


def files_of(part: str) -> set[str]:
    path = SOURCE / part
    if path.is_file():
        return {part}
    return {str(file.relative_to(SOURCE)) for file in path.rglob("*") if file.is_file()}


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
