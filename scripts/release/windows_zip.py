#!/usr/bin/python3
"""Writes a zip whose bytes depend only on the files put in it.

    windows_zip.py ZIP FOLDER SOURCE_DIR STRIP NAME=PATH...

Every entry goes in the one folder FOLDER, named NAME there. Programs and
DLLs go in stripped of their symbols and debug information by STRIP, as the
Linux packages carry theirs, and static libraries stripped of their debug
information alone, keeping the symbols a link needs. Entries are sorted by
name, stored with deflate at a fixed level, and dated
SOURCE_DATE_EPOCH, or else the last commit's time in SOURCE_DIR; text files
and C sources get CR LF line endings, as Windows editors expect.
"""
import os
import subprocess
import sys
import tempfile
import time
import zipfile


def epoch(source_dir):
    if "SOURCE_DATE_EPOCH" in os.environ:
        return int(os.environ["SOURCE_DATE_EPOCH"])
    out = subprocess.run(["git", "-C", source_dir, "log", "-1", "--format=%ct"],
                         capture_output=True, text=True)
    return int(out.stdout.strip()) if out.returncode == 0 and out.stdout.strip() else 0


def read(path):
    with open(path, "rb") as f:
        return f.read()


def stripped(strip, path, seconds, *options):
    """The image or archive at `path` stripped, its header dated `seconds`
    (strip would date it now)."""
    with tempfile.TemporaryDirectory() as work:
        out = os.path.join(work, os.path.basename(path))
        subprocess.run([strip, *options, "-o", out, path], check=True,
                       env=dict(os.environ, SOURCE_DATE_EPOCH=str(seconds)))
        return read(out)


def main():
    target, folder, source_dir, strip = sys.argv[1:5]
    entries = sys.argv[5:]
    # A zip's dates start in 1980.
    seconds = max(epoch(source_dir), 315532800)
    date = time.gmtime(seconds)[:6]
    with zipfile.ZipFile(target + ".part", "w") as archive:
        for name, path in sorted(entry.split("=", 1) for entry in entries):
            if name.endswith((".exe", ".dll")):
                data = stripped(strip, path, seconds)
            elif name.endswith(".a"):
                data = stripped(strip, path, seconds, "--strip-debug")
            else:
                data = read(path)
            if name.endswith((".txt", ".c")):
                data = data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
            info = zipfile.ZipInfo(folder + "/" + name, date)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 0
            info.external_attr = 0
            archive.writestr(info, data, compresslevel=9)
    os.replace(target + ".part", target)


if __name__ == "__main__":
    main()
