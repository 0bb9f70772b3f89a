"""Rewrites one section of a document that a benchmark script writes, between
its two marker lines, leaving the rest as it is; a document without them gets
the section at its end. Imported by the benchmark reports."""


def write_section(path: str, begin: str, end: str, section: str) -> None:
    with open(path) as f:
        text = f.read()
    if begin in text:
        text = text[:text.index(begin)] + section + text[text.index(end) + len(end) + 1:]
    else:
        text = text.rstrip("\n") + "\n\n" + section
    with open(path, "w") as f:
        f.write(text)
