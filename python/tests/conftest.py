"""The tests run against the package as installed from its wheel: the
quorvaline imported here must not be the source tree's. The program they
trade messages with is given as --program."""
from __future__ import annotations

import subprocess
from pathlib import Path
from typing import Callable

import pytest

import quorvaline

SOURCE = Path(__file__).resolve().parents[2]
Run = Callable[..., bytes]


def pytest_addoption(parser: pytest.Parser) -> None:
    parser.addoption("--program", required=True, help="the quorvaline program built by CMake")
    parser.addoption("--sdist", help="the package's sdist, whose contents test_sdist checks")


def pytest_configure(config: pytest.Config) -> None:
    package = Path(quorvaline.__file__).resolve()
    if SOURCE / "python" in package.parents:
        raise pytest.UsageError(f"quorvaline was imported from its sources: {package}")


@pytest.fixture(scope="session")
def program(request: pytest.FixtureRequest) -> str:
    return str(Path(request.config.getoption("--program")).resolve())


@pytest.fixture(scope="session")
def run(program: str) -> Run:
    """Runs the program with the arguments and standard input given, and
    gives its standard output; fails the test unless it ends with status 0."""

    def run(*args: str, stdin: bytes = b"") -> bytes:
        done = subprocess.run([program, *args], input=stdin, capture_output=True)
        assert done.returncode == 0, (args, done.returncode, done.stderr)
        return done.stdout

    return run
