#!/usr/bin/python3
"""Writes the static library of the Windows zip: the C interface's archive
with every object it needs from libsodium and from the runtimes that a C
program's link does not bring (the C++ runtime, libssp, winpthreads), so
that `gcc app.c lib/libquorvaline.a -static` links with nothing else.

    windows_static_library.py OUT CC AR ARCHIVE LIBRARY...

Which objects are needed is what the linker takes: a program holding all of
ARCHIVE is linked against the LIBRARY files, and its link map names the
members each gave. Those members join ARCHIVE's own in OUT, each named for
the library it came from, in the linker's order, with no dates in the
archive (ar's D), so that OUT depends on its inputs alone.
"""
import os
import re
import subprocess
import sys
import tempfile


def run(*command, cwd=None):
    subprocess.run(command, check=True, cwd=cwd)


def members_taken(cc, archive, libraries, work):
    """The members of each library, by path, that a link of all of
    `archive` takes, in the order the map gives them."""
    probe = os.path.join(work, "probe.c")
    with open(probe, "w") as f:
        f.write("int main(void) { return 0; }\n")
    link_map = os.path.join(work, "probe.map")
    run(cc, "-static", "-o", os.path.join(work, "probe.exe"), probe,
        "-Wl,--whole-archive", archive, "-Wl,--no-whole-archive", *libraries,
        "-Wl,-Map=" + link_map)
    taken = {library: [] for library in libraries}
    with open(link_map) as f:
        for line in f:
            found = re.match(r"^(\S+\.a)\(([^)]+)\)", line)
            if found and found.group(1) in taken and found.group(2) not in taken[found.group(1)]:
                taken[found.group(1)].append(found.group(2))
    return taken


def main():
    out, cc, ar, archive, libraries = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5:]
    libraries = [os.path.realpath(library) for library in libraries]
    with tempfile.TemporaryDirectory() as work:
        taken = members_taken(cc, archive, libraries, work)
        objects = []
        for index, path in enumerate([archive] + libraries):
            into = os.path.join(work, str(index))
            os.mkdir(into)
            run(ar, "x", os.path.realpath(path), cwd=into)
            names = sorted(os.listdir(into)) if path == archive else taken[path]
            prefix = os.path.basename(path)[:-len(".a")] + "-"
            for name in names:
                renamed = os.path.join(into, prefix + name)
                os.rename(os.path.join(into, name), renamed)
                objects.append(renamed)
        if os.path.exists(out + ".part"):
            os.remove(out + ".part")
        run(ar, "rcsD", out + ".part", *objects)
    os.replace(out + ".part", out)


if __name__ == "__main__":
    main()
