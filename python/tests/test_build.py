"""What the wheel installed: the project's version, type information, and an
extension module for every CPython from 3.9 on that is hardened, needs
nothing but the C library, exports its init function alone, and is tagged
for the glibc it needs."""
from __future__ import annotations

import ctypes
import json
import os
import platform
import re
import subprocess
from importlib import metadata, resources
from pathlib import Path

import quorvaline
import quorvaline._quorvaline as extension
import pytest

from conftest import SOURCE

MODULE = Path(extension.__file__)


def readelf(*options: str) -> str:
    return subprocess.run(["readelf", "-W", *options, str(MODULE)], capture_output=True,
                          check=True, text=True).stdout


def test_the_version_is_the_projects() -> None:
    project = re.search(r"project\(quorvaline VERSION ([0-9.]+)",
                        (SOURCE / "CMakeLists.txt").read_text())
    assert project is not None
    assert quorvaline.__version__ == metadata.version("quorvaline") == project.group(1)


def test_typed() -> None:
    files = resources.files("quorvaline")
    assert (files / "py.typed").is_file() and (files / "_quorvaline.pyi").is_file()


def test_the_module_is_hardened() -> None:
    # The program's own check: position-independent, BIND_NOW, RELRO, a stack
    # protector and no executable stack, and the flags each of the project's
    # files was compiled with, by the compiler of its C++ files (a cross
    # compiler's comes from a toolchain file, not the cache).
    tree = Path(os.environ.get("QUORVALINE_PYTHON_BUILD_DIR", SOURCE / "build-python")) / "cmake"
    commands = tree / "compile_commands.json"
    [compiler, *_] = [entry["command"].split()[0] for entry in json.loads(commands.read_text())
                      if entry["file"].endswith(".cpp")]
    done = subprocess.run(["bash", str(SOURCE / "tests" / "packaging" / "hardening_test.sh"), str(MODULE),
                           str(commands), compiler],
                          capture_output=True, text=True)
    assert done.returncode == 0, done.stdout + done.stderr
    # Fortified: the module's own snprintf into a buffer of known size (its
    # fortified wiping is the module's own: old_glibc.c). No text
    # relocations.
    symbols = readelf("--dyn-syms")
    assert " __snprintf_chk@" in symbols, "not fortified"
    assert "TEXTREL" not in readelf("-d")


def test_the_wheel_is_tagged_for_what_its_module_needs() -> None:
    """One module for every CPython from 3.9 on, and manylinux_2_X: X the
    newest GLIBC_2.X among the versions of the symbols it takes from glibc,
    as the manylinux policy has it."""
    assert MODULE.name == "_quorvaline.abi3.so"
    symbols = subprocess.run(["objdump", "-T", str(MODULE)], capture_output=True, check=True,
                             text=True).stdout
    newest = max(int(minor) for minor in re.findall(r"\bGLIBC_2\.([0-9]+)", symbols))
    # The installed wheel's own record, beside the package: the build tree
    # holds one of the package's metadata too.
    [record] = Path(quorvaline.__file__).parents[1].glob("quorvaline-*.dist-info")
    assert re.findall(r"^Tag: (.*)$", (record / "WHEEL").read_text(), re.M) == [
        f"cp39-abi3-manylinux_2_{newest}_{platform.machine()}"]
    metadata_text = (record / "METADATA").read_text()
    assert "\nRequires-Python: >=3.9\n" in metadata_text
    # The package's README, as the long description.
    assert "\nDescription-Content-Type: text/markdown\n" in metadata_text
    assert "\n\n# quorvaline for Python\n" in metadata_text and "## Building from the sdist" in metadata_text


# Asks old_glibc.c's walk of the program headers and glibc's own
# _dl_find_object the unwinder's question about addresses in the program, in
# the C library, in the loader (where glibc's own is) and on the stack (in no
# object), and prints what differs; then asks old_glibc.c's _dl_find_object,
# which should answer as glibc's own, by calling it: without one walk.
FIND_OBJECT_CHECK = r"""
#define _GNU_SOURCE
#include <dlfcn.h>
#include <link.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int find_object_by_headers(void* address, struct dl_find_object* found);

typedef int Callback(struct dl_phdr_info*, size_t, void*);
static int walks;

int dl_iterate_phdr(Callback* callback, void* data) {
  int (*glibcs)(Callback*, void*) = (int (*)(Callback*, void*))dlsym(RTLD_NEXT, "dl_iterate_phdr");
  ++walks;
  return glibcs(callback, data);
}

int main(void) {
  int (*glibcs)(void*, struct dl_find_object*) =
      (int (*)(void*, struct dl_find_object*))dlsym(RTLD_NEXT, "_dl_find_object");
  int wrong = glibcs == NULL || glibcs == _dl_find_object;
  int on_stack;
  void* addresses[] = {(void*)main, (void*)printf, (void*)glibcs, &on_stack};
  for (int way = 0; way < 2 && !wrong; ++way) {
    walks = 0;
    for (size_t i = 0; i < sizeof addresses / sizeof addresses[0]; ++i) {
      struct dl_find_object ours, theirs;
      memset(&theirs, 0, sizeof theirs);
      int found = way == 0 ? find_object_by_headers(addresses[i], &ours)
                           : _dl_find_object(addresses[i], &ours);
      int expected = glibcs(addresses[i], &theirs);
      if (found != expected || (found == 0 && ours.dlfo_eh_frame != theirs.dlfo_eh_frame)) {
        printf("%s, address %zu: %d %p, glibc's %d %p\n", way == 0 ? "walk" : "_dl_find_object",
               i, found, ours.dlfo_eh_frame, expected, theirs.dlfo_eh_frame);
        wrong = 1;
      }
    }
    if (way == 1 && walks != 0) {
      printf("_dl_find_object walked the program headers %d times: glibc has its own\n", walks);
      wrong = 1;
    }
  }
  return wrong;
}
"""


def test_the_unwinders_question_is_answered_as_glibc_does(tmp_path: Path) -> None:
    tree = Path(os.environ.get("QUORVALINE_PYTHON_BUILD_DIR", SOURCE / "build-python")) / "cmake"
    [compiler, *_] = [entry["command"].split()[0]
                      for entry in json.loads((tree / "compile_commands.json").read_text())
                      if entry["file"].endswith("module.c")]
    if "-linux-gnu-" in compiler:
        pytest.skip(f"a cross compiler's program runs only under its emulator: {compiler}")
    (tmp_path / "check.c").write_text(FIND_OBJECT_CHECK)
    subprocess.run([compiler, "-O2", "-o", str(tmp_path / "check"), str(tmp_path / "check.c"),
                    str(SOURCE / "python" / "old_glibc.c"), "-ldl"], check=True)
    done = subprocess.run([str(tmp_path / "check")], capture_output=True, text=True)
    assert done.returncode == 0, done.stdout


def test_the_module_needs_only_the_c_library() -> None:
    """And names each of its files whose symbols it binds: before glibc 2.34,
    libpthread's and libdl's (old_glibc.c)."""
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[(.*)\]", readelf("-d"))
    assert needed[:3] == ["libpthread.so.0", "libdl.so.2", "libc.so.6"], needed
    assert [name for name in needed[3:] if not name.startswith("ld-linux")] == [], needed


def test_the_module_finds_what_it_binds_in_the_libraries_it_names() -> None:
    """Every symbol the module takes from the C library, looked up in its own
    scope alone (dlsym with its handle: the module and the libraries it names,
    not what the interpreter loaded), as for an embedder that loads libpython
    with RTLD_LOCAL. This shows a missing name on glibc before 2.34 only,
    where pthread_once is libpthread's."""
    symbols = re.findall(r"^\s*\d+: 0+\s+\d+\s+\w+\s+GLOBAL\s+\w+\s+UND\s+(\w+)",
                         readelf("--dyn-syms"), re.MULTILINE)
    glibcs = [name for name in symbols if not name.startswith(("Py", "_Py"))]
    assert "pthread_once" in glibcs
    module = ctypes.CDLL(str(MODULE))
    missing = []
    for name in glibcs:
        try:
            module[name]
        except AttributeError:
            missing.append(name)
    assert missing == [], f"glibc {platform.libc_ver()[1]}"


def test_the_module_exports_its_init_function_alone() -> None:
    symbols = re.findall(r"^\s*\d+: \w+\s+\d+\s+\w+\s+(\w+)\s+\w+\s+(\w+)\s+(\S+)$",
                         readelf("--dyn-syms"), re.MULTILINE)
    defined = [name for bind, section, name in symbols if section != "UND" and bind != "LOCAL"]
    assert defined == ["PyInit__quorvaline"], defined
