#!/usr/bin/env python3
"""The hints of quorvaline.h's enum qv_hint are named again where a
language needs the names as its own values: the Python module's table, the
npm package's, its TypeScript type and the C++ tests' reader of
testdata/texts.json. Each copy must give every hint the name and number the
header gives it, so that a hint added or moved in the header fails here
until every copy says it too. The npm package's one copy of the header's
statuses, kinds of text, sizes and sealed text prefix, and its type's
statuses and message limit, are held to the header the same way.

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
    module = (source / "python/errors.c").read_text()
    support = (source / "tests/support/testdata.cpp").read_text()
    capi = (source / "javascript/src/capi.js").read_text()
    types = (source / "javascript/index.d.ts").read_text()
    python_names = re.search(r"hint_names\[\] = \{(.*?)\};", module, re.S).group(1)
    yield "python/errors.c", numbered(
        [m or "NONE" for m in re.findall(r"NULL|\"([A-Z0-9_]+)\"", python_names)]
    )
    yield "tests/support/testdata.cpp", numbered(
        re.findall(r"\"([A-Z0-9_]+)\"", re.search(r"kNames\[\] = \{(.*?)\};", support, re.S).group(1))
    )
    yield "javascript/src/capi.js", numbered(
        re.findall(r"'([A-Z0-9_]+)'", re.search(r"const hintNames = Object\.freeze\(\[(.*?)\]\);", capi, re.S).group(1))
    )
    body = re.search(r"export type TextHint =(.*?);", types, re.S).group(1)
    yield "javascript/index.d.ts", set(re.findall(r"'([A-Z0-9_]+)'", body))


def value_of(expression, known):
    """A constant's value from its C or JavaScript expression: a quoted
    text, or arithmetic over numbers and the names in `known`."""
    quoted = re.fullmatch(r"'([^']*)'|\"([^\"]*)\"", expression.strip())
    if quoted:
        return quoted.group(1) if quoted.group(1) is not None else quoted.group(2)
    arithmetic = re.sub(r"[A-Z][A-Z0-9_]*", lambda m: str(known[m.group(0)]), expression.replace("(size_t)", ""))
    if not re.fullmatch(r"[0-9 ()+*<-]+", arithmetic):
        raise ValueError(f"not a constant: {expression}")
    return eval(arithmetic, {"__builtins__": {}})


def header_constants(source):
    """The header's sizes and prefix, statuses and kinds of text, by their
    names less QV_, QV_ERR_ and QV_TEXT_."""
    text = (source / "pkg/capi/quorvaline.h").read_text()
    sizes = {}
    for name, expression in re.findall(r"^#define QV_([A-Z_]+) (.+)$", text, re.M):
        if name.endswith(("_BYTES", "_OVERHEAD", "_LIMIT", "_PREFIX")):
            sizes[name] = value_of(expression.replace("QV_", ""), sizes)
    body = re.search(r"enum qv_status \{(.*?)\};", text, re.S).group(1)
    statuses = {name: int(value) for name, value in re.findall(r"QV_(?:ERR_)?([A-Z_]+) = (-?\d+)", body)}
    body = re.search(r"enum qv_text_kind \{(.*?)\};", text, re.S).group(1)
    kinds = {name: int(value) for name, value in re.findall(r"QV_TEXT_([A-Z_]+) = (\d+)", body)}
    return {"statuses": statuses, "kinds": kinds, "sizes": sizes,
            "limit": {"MESSAGE_LIMIT": sizes["MESSAGE_LIMIT"]}}


def package_constants(source):
    """The same in the npm package's copy and its type: where, what, and the values."""
    capi = (source / "javascript/src/capi.js").read_text()
    frozen = lambda name: re.search(rf"export const {name} = Object\.freeze\(\{{(.*?)\}}\);", capi, re.S).group(1)
    yield "javascript/src/capi.js", "statuses", {n: int(v) for n, v in re.findall(r"([A-Z_]+): (-?\d+)", frozen("Status"))}
    yield "javascript/src/capi.js", "kinds", {n: int(v) for n, v in re.findall(r"([A-Z_]+): (\d+)", frozen("TextKind"))}
    sizes = {}
    for name, expression in re.findall(r"^export const ([A-Z_]+) = ([^;\n]+);$", capi, re.M):
        sizes[name] = value_of(expression, sizes)
    yield "javascript/src/capi.js", "sizes", sizes
    types = (source / "javascript/index.d.ts").read_text()
    body = re.search(r"export const Status: \{(.*?)\};", types, re.S).group(1)
    yield "javascript/index.d.ts", "statuses", {n: int(v) for n, v in re.findall(r"readonly ([A-Z_]+): (-?\d+);", body)}
    yield "javascript/index.d.ts", "limit", {"MESSAGE_LIMIT": int(re.search(r"MESSAGE_LIMIT: (\d+);", types).group(1))}


def main():
    source = Path(sys.argv[1])
    hints = header_hints(source)
    failures = []
    header = header_constants(source)
    statuses, kinds, sizes = header["statuses"], header["kinds"], header["sizes"]
    checked = 0
    for where, what, found in package_constants(source):
        checked += 1
        if found != header[what]:
            wrong = sorted(set(found.items()) ^ set(header[what].items()))
            failures.append(f"{where} does not give the {what} as quorvaline.h does: {wrong}")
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
    print(f"{len(hints)} hints, {len(statuses)} statuses, {len(kinds)} kinds of text, {len(sizes)} sizes:"
          f" {checked + 4 - len(failures)} of {checked + 4} copies agree")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
