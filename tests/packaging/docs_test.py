"""The documents hold together: every link of the README and of the other
Markdown documents names a file of the repository (and, with a #fragment,
one of its headings), every document the manual's SEE ALSO names is in
docs/, and the README's quick start runs as written, with the program of
this build in place of build/quorvaline.

usage: docs_test.py SOURCE_DIR PROGRAM
"""
import pathlib
import re
import subprocess
import sys
import tempfile

DOCUMENTS = ["README.md", "NEWS.md", "docs/*.md", "python/README.md", "javascript/README.md",
             "testdata/README.md"]
LINK = re.compile(r"\]\(([^)\s]+)\)")
FENCE = re.compile(r"^```.*?^```", re.S | re.M)


def anchors(markdown):
    """The fragments a heading of the document answers to, as the forges make them."""
    found = set()
    for heading in re.findall(r"^#+ (.*)$", FENCE.sub("", markdown), re.M):
        slug = re.sub(r"[^\w\- ]", "", heading.strip().lower()).replace(" ", "-")
        found.add(slug)
    return found


def broken_links(source):
    for pattern in DOCUMENTS:
        for document in sorted(source.glob(pattern)):
            text = document.read_text()
            for target in LINK.findall(FENCE.sub("", text)):
                if re.match(r"[a-z]+:", target):
                    continue
                path, _, fragment = target.partition("#")
                linked = (document.parent / path).resolve() if path else document
                name = f"{document.relative_to(source)}: {target}"
                if not linked.exists() or source not in [linked, *linked.parents]:
                    yield f"{name}: no such file in the repository"
                elif fragment and linked.suffix == ".md" and fragment not in anchors(
                        linked.read_text()):
                    yield f"{name}: no heading #{fragment} in {linked.relative_to(source)}"


def missing_see_also(source):
    manual = (source / "docs/quorvaline.1").read_text()
    see_also = manual.split(".SH SEE ALSO", 1)[1]
    for name in re.findall(r"^\.I (\S+\.md)$", see_also, re.M):
        if not (source / "docs" / name).exists():
            yield f"docs/quorvaline.1: SEE ALSO names {name}, which is not in docs/"


def quick_start_failure(source, program):
    readme = (source / "README.md").read_text()
    section = readme.split("\n## Quick start\n", 1)[1].split("\n## ", 1)[0]
    blocks = [block for block in re.findall(r"^```sh\n(.*?)^```", section, re.S | re.M)
              if "build/quorvaline" in block]
    if len(blocks) != 1:
        return f"README.md: {len(blocks)} blocks of the quick start run build/quorvaline, not 1"
    script = blocks[0].replace("build/quorvaline", f"'{program}'")
    with tempfile.TemporaryDirectory() as folder:
        ran = subprocess.run(["bash", "-e", "-o", "pipefail", "-c", script], cwd=folder,
                             capture_output=True, timeout=60)
    if ran.returncode != 0 or ran.stdout != b"Plaintext: see you at noon\n":
        return (f"README.md: the quick start gave status {ran.returncode}, "
                f"{ran.stdout!r} and {ran.stderr!r}")
    return None


def main():
    source = pathlib.Path(sys.argv[1]).resolve()
    failures = [*broken_links(source), *missing_see_also(source)]
    program = sys.argv[2]
    if "/" in program:
        program = str(pathlib.Path(program).resolve())
    if failure := quick_start_failure(source, program):
        failures.append(failure)
    for failure in failures:
        print(failure)
    if failures:
        sys.exit(1)
    print("docs: every link resolves, and the quick start runs")


if __name__ == "__main__":
    main()
