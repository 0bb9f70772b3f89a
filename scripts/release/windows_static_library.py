#!/usr/bin/python3
"""Writes the static library of the Windows zip: the C interface's archive
with every object it needs from libsodium and from the runtimes that a C
program's link does not bring (the C++ runtime, libssp), so that
`gcc app.c lib/libquorvaline.a -static` links with nothing else, with a
MinGW-w64 of either C runtime, msvcrt or UCRT.

    windows_static_library.py OUT CC AR OBJCOPY NM THREADS ARCHIVE WINPTHREAD LIBRARY...

Which objects are needed is what the linker takes: a program holding all of
ARCHIVE is linked against the LIBRARY files and WINPTHREAD, and its link map
names the members each LIBRARY gave. Those members join ARCHIVE's own in
OUT, each named for the library it came from, in the linker's order, with
no dates in the archive (ar's D), so that OUT depends on its inputs alone.
winpthreads' members do not: they are built for one C runtime. The C++
runtime's POSIX thread calls go instead to THREADS, the object of
packaging/windows/runtime-threads.c, each pthread_NAME renamed
quorvaline_threads_NAME in the objects that make it.
"""
import os
import re
import subprocess
import sys
import tempfile

RENAMED_PREFIX = "quorvaline_threads_"


def run(*command, cwd=None):
    subprocess.run(command, check=True, cwd=cwd)


def symbols(nm, path, *options):
    out = subprocess.run([nm, *options, path], check=True, capture_output=True, text=True).stdout
    return {line.split()[-1] for line in out.splitlines() if line.strip() and not line.endswith(":")}


def members_taken(cc, archive, libraries, winpthread, work):
    """The members of each library, by path, that a link of all of
    `archive` takes, in the order the map gives them."""
    probe = os.path.join(work, "probe.c")
    with open(probe, "w") as f:
        f.write("int main(void) { return 0; }\n")
    link_map = os.path.join(work, "probe.map")
    run(cc, "-static", "-o", os.path.join(work, "probe.exe"), probe,
        "-Wl,--whole-archive", archive, "-Wl,--no-whole-archive", *libraries, winpthread,
        "-Wl,-Map=" + link_map)
    taken = {library: [] for library in libraries}
    with open(link_map) as f:
        for line in f:
            found = re.match(r"^(\S+\.a)\(([^)]+)\)", line)
            if found and found.group(1) in taken and found.group(2) not in taken[found.group(1)]:
                taken[found.group(1)].append(found.group(2))
    return taken


def rename_thread_calls(objcopy, nm, threads, objects, work):
    """Points each object's pthread_ calls at THREADS, which must define
    every one of them."""
    defined = symbols(nm, threads, "--defined-only", "--extern-only")
    called = set()
    for path in objects:
        called |= {name for name in symbols(nm, path, "--undefined-only") if name.startswith("pthread_")}
    missing = sorted(name for name in called if RENAMED_PREFIX + name[len("pthread_"):] not in defined)
    if missing:
        sys.exit("runtime-threads.c lacks " + ", ".join(missing))
    renames = os.path.join(work, "renames")
    with open(renames, "w") as f:
        for name in sorted(called):
            f.write(f"{name} {RENAMED_PREFIX}{name[len('pthread_'):]}\n")
    for path in objects:
        run(objcopy, "--redefine-syms=" + renames, path)


def main():
    out, cc, ar, objcopy, nm, threads, archive, winpthread = sys.argv[1:9]
    libraries = [os.path.realpath(library) for library in sys.argv[9:]]
    winpthread = os.path.realpath(winpthread)
    with tempfile.TemporaryDirectory() as work:
        taken = members_taken(cc, archive, libraries, winpthread, work)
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
        rename_thread_calls(objcopy, nm, threads, objects, work)
        runtime_threads = os.path.join(work, "runtime-threads.o")
        run("cp", threads, runtime_threads)
        objects.append(runtime_threads)
        if os.path.exists(out + ".part"):
            os.remove(out + ".part")
        run(ar, "rcsD", out + ".part", *objects)
    os.replace(out + ".part", out)


if __name__ == "__main__":
    main()
