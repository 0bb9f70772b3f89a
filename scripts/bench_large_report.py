"""Writes the large-message section of docs/performance.md, between its
markers, and docs/performance-large.svg, from what scripts/bench_large
measured.

usage: bench_large_report.py RESULTS_TSV DOCS_DIR ROUNDS
"""
import os
import statistics
import sys

from doc_section import write_section

BEGIN = "<!-- large messages: written by scripts/bench_large -->"
END = "<!-- end of large messages -->"
TARGET_FLOOR = 1.2
MIB = 1 << 20


def load(path):
    """{(mib, label): (per-round medians in seconds, peak KB)}"""
    results = {}
    for line in open(path):
        mib, label, medians, peak = line.rstrip("\n").split("\t")
        results[(int(mib), label)] = ([float(m) for m in medians.split(",")], int(peak))
    return results


def ratio(results, mib, label, base):
    """The median over rounds of the ratio within each round."""
    mine, _ = results[(mib, label)]
    theirs, _ = results[(mib, base)]
    return statistics.median(a / b for a, b in zip(mine, theirs))


def memory_limit_kb(mib):
    return (1.25 * mib * MIB + 4 * MIB) / 1024


def section(results, rounds):
    lines = [BEGIN, "", "## Large messages", "",
             f"A 32 MiB message read from standard input, as a file and through a pipe. Each "
             f"floor (`bench/floor_large.c`) makes the same libsodium calls with the same "
             f"hexadecimal text, reading the input in one pass into one buffer and writing the "
             f"result with one write, and nothing else. Times are the medians of {rounds} rounds "
             f"in which the commands take turns, three runs each, on one pinned CPU; ratios are "
             f"taken within each round. Peak memory is the largest resident set. Targets: at "
             f"most {TARGET_FLOOR}× the floor's time, and at most 1.25 × the message + 4 MiB of "
             f"memory ({memory_limit_kb(32) / 1024:.0f} MiB here).", "",
             "| command, standard input | time | ÷ floor | floor | age | ÷ age | peak memory | "
             "floor's | within target |",
             "|---|---|---|---|---|---|---|---|---|"]
    for command in ("encrypt", "decrypt"):
        for source in ("file", "pipe"):
            label = f"{command}, {source}"
            floor = f"{command} floor, {source}"
            age = f"age {command}, {source}"
            mine, peak = results[(32, label)]
            floors, floorPeak = results[(32, floor)]
            ages, _ = results[(32, age)]
            byFloor = ratio(results, 32, label, floor)
            ok = byFloor <= TARGET_FLOOR and peak <= memory_limit_kb(32)
            lines.append(
                f"| {label} | {statistics.median(mine) * 1000:.1f} ms | {byFloor:.2f} | "
                f"{statistics.median(floors) * 1000:.1f} ms | {statistics.median(ages) * 1000:.1f} ms"
                f" | {ratio(results, 32, label, age):.2f} | {peak / 1024:.1f} MiB | "
                f"{floorPeak / 1024:.1f} MiB | {'yes' if ok else 'no'} |")
    sizes = sorted({mib for mib, _ in results})
    lines += ["", "From a file, by size: time per MiB stays flat when time grows linearly.", "",
              "| message | encrypt | floor | per MiB | peak | decrypt | floor | per MiB | peak |",
              "|---|---|---|---|---|---|---|---|---|"]
    for mib in sizes:
        row = [f"{mib} MiB"]
        for command in ("encrypt", "decrypt"):
            mine, peak = results[(mib, f"{command}, file")]
            floors, _ = results[(mib, f"{command} floor, file")]
            seconds = statistics.median(mine)
            row += [f"{seconds * 1000:.1f} ms", f"{statistics.median(floors) * 1000:.1f} ms",
                    f"{seconds * 1000 / mib:.2f} ms", f"{peak / 1024:.1f} MiB"]
        lines.append("| " + " | ".join(row) + " |")
    lines += ["", "![Time against message size, beside the floors](performance-large.svg)", "", END]
    return "\n".join(lines) + "\n"


def chart(results):
    """A line chart of time against size, one line a command and floor."""
    sizes = sorted({mib for mib, _ in results})
    series = [("encrypt, file", "#1f77b4", ""), ("encrypt floor, file", "#1f77b4", "4 3"),
              ("decrypt, file", "#d62728", ""), ("decrypt floor, file", "#d62728", "4 3")]
    width, height, left, bottom = 640, 360, 60, 40
    top = max(statistics.median(results[(mib, label)][0]) for mib in sizes for label, _, _ in series)
    x = lambda mib: left + (width - left - 20) * mib / sizes[-1]
    y = lambda s: height - bottom - (height - bottom - 20) * s / top
    parts = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
             f'font-family="sans-serif" font-size="12">',
             f'<rect width="{width}" height="{height}" fill="white"/>',
             f'<line x1="{left}" y1="{height - bottom}" x2="{width - 20}" y2="{height - bottom}" '
             f'stroke="black"/>',
             f'<line x1="{left}" y1="20" x2="{left}" y2="{height - bottom}" stroke="black"/>',
             f'<text x="{width / 2}" y="{height - 8}" text-anchor="middle">message (MiB)</text>',
             f'<text x="14" y="{height / 2}" transform="rotate(-90 14 {height / 2})" '
             f'text-anchor="middle">time (ms)</text>']
    for mib in sizes:
        parts.append(f'<text x="{x(mib):.1f}" y="{height - bottom + 15}" '
                     f'text-anchor="middle">{mib}</text>')
    for i in range(5):
        s = top * i / 4
        parts.append(f'<text x="{left - 5}" y="{y(s) + 4:.1f}" text-anchor="end">'
                     f'{s * 1000:.0f}</text>')
    for n, (label, colour, dash) in enumerate(series):
        points = " ".join(f"{x(mib):.1f},{y(statistics.median(results[(mib, label)][0])):.1f}"
                          for mib in sizes)
        parts.append(f'<polyline points="{points}" fill="none" stroke="{colour}" '
                     f'stroke-width="2" stroke-dasharray="{dash}"/>')
        parts.append(f'<text x="{left + 10}" y="{34 + 16 * n}" fill="{colour}">{label}</text>')
    parts.append("</svg>")
    return "\n".join(parts) + "\n"


def main():
    results_path, docs, rounds = sys.argv[1], sys.argv[2], sys.argv[3]
    results = load(results_path)
    write_section(os.path.join(docs, "performance.md"), BEGIN, END, section(results, rounds))
    with open(os.path.join(docs, "performance-large.svg"), "w") as f:
        f.write(chart(results))


main()
