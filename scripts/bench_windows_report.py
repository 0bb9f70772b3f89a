"""Writes the Windows section of docs/performance.md, between its markers,
from the hyperfine rounds scripts/bench_windows measured.

usage: bench_windows_report.py ROUNDS_DIR DOCS_DIR WINE_VERSION ROUNDS
"""
import glob
import json
import os
import statistics
import sys

from doc_section import write_section

BEGIN = "<!-- windows: written by scripts/bench_windows -->"
END = "<!-- end of windows -->"
TARGET = 1.2


def load(folder):
    """[{command: median seconds}] for each round, and {command: fastest run}."""
    rounds, fastest = [], {}
    for path in sorted(glob.glob(os.path.join(folder, "round-*.json"))):
        results = json.load(open(path))["results"]
        rounds.append({r["command"]: r["median"] for r in results})
        for r in results:
            fastest[r["command"]] = min(fastest.get(r["command"], 1e9), min(r["times"]))
    return rounds, fastest


def section(rounds, fastest, wine, count):
    medians = {name: statistics.median(r[name] for r in rounds) for name in rounds[0]}
    lines = [BEGIN, "", "## Windows, under Wine", "",
             f"The Windows program, built by `scripts/windows` with mingw-w64 and run under {wine} "
             "with one Wine server kept alive, against a do-nothing Windows program (a static C "
             "`main` that returns 0, built the same way) under the same Wine: the cost of starting "
             "any Windows process there, which Wine dominates. Times are the medians of "
             f"{count} rounds of 10 runs of each command (hyperfine, after 3 warm-up runs); each "
             "ratio is the median over the rounds of the ratio of the two medians in one round. "
             "`random` is the do-nothing program drawing 32 bytes with `RtlGenRandom`, as "
             "libsodium does: the floor of any program that takes randomness from the system, "
             "since it loads ADVAPI32, which holds that call, and what ADVAPI32 loads. A machine "
             "shared with other work moves the medians; the fastest run of each command, and "
             "their ratio, show what starting costs when nothing else runs.",
             "", f"| command | median | × do-nothing (≤ {TARGET}) | × random | fastest run "
             "| × do-nothing's fastest |", "|---|---|---|---|---|---|"]
    for name in ("keygen", "encrypt", "decrypt", "random", "nothing"):
        ratio = statistics.median(r[name] / r["nothing"] for r in rounds)
        toRandom = statistics.median(r[name] / r["random"] for r in rounds)
        verdict = "" if name in ("nothing", "random") else (" yes" if ratio <= TARGET else " no")
        lines.append(f"| {name} | {medians[name] * 1e3:.1f} ms | {ratio:.3f}{verdict} "
                     f"| {toRandom:.3f} | {fastest[name] * 1e3:.1f} ms "
                     f"| {fastest[name] / fastest['nothing']:.3f} |")
    lines += ["", END]
    return "\n".join(lines) + "\n"


def main():
    folder, docs, wine, count = sys.argv[1:5]
    write_section(os.path.join(docs, "performance.md"), BEGIN, END,
                  section(*load(folder), wine, count))


if __name__ == "__main__":
    main()
