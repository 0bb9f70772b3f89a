#!/usr/bin/env python3
"""The hints of quorvaline.h's enum qv_hint are named again where a
language needs the names as its own values: the Python module's table, the
npm package's, its TypeScript type, the page's and the C++ tests' reader of
testdata/texts.json. Each copy must give every hint the name and number the
header gives it, so that a hint added or moved in the header fails here
until every copy says it too.

usage: hint_names_test.py SOURCE_DIR
"""
import re
import sys
from pathlib import Path


def header_hints(source):
    text = (source / "pkg/capi/quorvaline.h").read_text()
    body = re.search(r"enum qv_hint \{(.*?)\};", text, re.S).group(1)
    return {name: int(value) for name, value in re.findall(r"QV_HINT_([A-Z0-9_]+) = (\d+)", body)}


def numbered(names):
    """Names listed in order, the first at number 0."""
    return {name: number for number, name in enumerate(names)}


def copies(source):
    module = (source / "python/module.c").read_text()
    support = (source / "tests/support/testdata.cpp").read_text()
    engine = (source / "javascript/src/engine.js").read_text()
    page = (source / "javascript/page/verdicts.js").read_text()
    types = (source / "javascript/index.d.ts").read_text()
    python_names = re.search(r"hint_names\[\] = \{(.*?)\};", module, re.S).group(1)
    yield "python/module.c", numbered(
        [m or "NONE" for m in re.findall(r"NULL|\"([A-Z0-9_]+)\"", python_names)]
    )
    yield "tests/support/testdata.cpp", numbered(
        re.findall(r"\"([A-Z0-9_]+)\"", re.search(r"kNames\[\] = \{(.*?)\};", support, re.S).group(1))
    )
    yield "javascript/src/engine.js", numbered(
        re.findall(r"'([A-Z0-9_]+)'", re.search(r"const hintNames = \[(.*?)\];", engine, re.S).group(1))
    )
    body = re.search(r"export const HINT = Object\.freeze\(\{(.*?)\}\);", page, re.S).group(1)
    yield "javascript/page/verdicts.js", {name: int(value) for name, value in re.findall(r"([A-Z0-9_]+): (\d+)", body)}
    body = re.search(r"export type TextHint =(.*?);", types, re.S).group(1)
    yield "javascript/index.d.ts", set(re.findall(r"'([A-Z0-9_]+)'", body))


def main():
    source = Path(sys.argv[1])
    hints = header_hints(source)
    failures = []
    for where, found in copies(source):
        # The TypeScript type lists the names alone, and no name for no hint.
        expected = set(hints) - {"NONE"} if isinstance(found, set) else hints
        if found != expected:
            if isinstance(found, set):
                wrong = sorted(found ^ expected)
            else:
                wrong = sorted(set(found.items()) ^ set(expected.items()))
            failures.append(f"{where} does not name the hints as quorvaline.h does: {wrong}")
    for failure in failures:
        print("FAIL:", failure)
    print(f"{len(hints)} hints, {5 - len(failures)} of 5 copies agree")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
