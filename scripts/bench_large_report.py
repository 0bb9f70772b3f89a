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
TARGET = 1.5  # times the AEAD's own time, beyond the pipe's own cost
MIB = 1 << 20


class Timings:
    """A command's medians, one a round, in seconds; its peak memory in KB;
    and the floor's times around each of its turns, by operation."""

    def __init__(self, times, peak=0, floors=None):
        self.times, self.peak, self.floors = times, peak, floors or {}


def seconds(text):
    return [float(x) for x in text.split(",")]


def load(path):
    """{(mib, label): Timings}; the floor's own lines, "AEAD encrypt" and
    "AEAD decrypt", hold every time it took."""
    results = {}
    for line in open(path):
        mib, label, times, *rest = line.rstrip("\n").split("\t")
        timings = Timings(seconds(times))
        if rest:
            peak, encrypts, decrypts = rest
            timings = Timings(timings.times, int(peak),
                              {"encrypt": seconds(encrypts), "decrypt": seconds(decrypts)})
        results[(int(mib), label)] = timings
    return results


def median(results, mib, label):
    return statistics.median(results[(mib, label)].times)


def over_floor(results, mib, command, label, pipe=None):
    """The median over rounds of the command's time, less the pipe's own
    cost in that round for a pipe, over the floor's time around it."""
    mine = results[(mib, label)]
    pipe = results[(mib, pipe)].times if pipe else [0.0] * len(mine.times)
    return statistics.median(
        (m - p) / a for m, p, a in zip(mine.times, pipe, mine.floors[command]))


def memory_limit_kb(mib):
    return (mib * MIB + 4 * MIB) / 1024


def ms(seconds):
    return f"{seconds * 1000:.1f} ms"


def section(results, rounds):
    sizes = sorted({mib for mib, _ in results})
    lines = [BEGIN, "", "## Large messages", "",
             f"Messages of {', '.join(str(m) for m in sizes[:-1])} and {sizes[-1]} MiB read from "
             f"standard input, a file and a pipe, beside the floor: `bench/floor_large.c`, "
             f"libsodium's AEAD alone, sealing and opening the same number of bytes in memory "
             f"(its column, *AEAD*), and beside the pipe's own cost, `cat FILE | cat > /dev/null` "
             f"with the command's input. Times are the medians of {rounds} rounds in which the "
             f"commands take turns, three runs each, on one pinned CPU. The floor is timed "
             f"before each command's turn and after the last, and each ratio is the median over "
             f"the rounds of the command's time over the mean of the two floor times around it, "
             f"since this machine's speed moves from one second to the next (its column is the "
             f"median of all its times). Peak memory is the largest "
             f"resident set. Targets: from a file at most {TARGET}× the AEAD's time; through a "
             f"pipe at most that plus the pipe's own cost (the ratio shown is the time less the "
             f"pipe's cost, over the AEAD's); peak memory at most the message + 4 MiB.", "",
             "*Least* is the least any command can take with its input a file: "
             "`bench/bound_large.c`, a static program linked as the program is, that reads "
             "standard input into memory of its own (all of it in large pages), makes the one "
             "AEAD call and writes the result, with no key agreement, no hexadecimal text (it "
             "reads and writes bytes, half the text) and no wiping. Where its ratio is over the "
             "target, no command that reads its input can meet it: what is left over the AEAD "
             "is starting a process and bringing the message into memory.", "",
             f"| message | command | AEAD | file | ÷ AEAD (≤ {TARGET}) | least | ÷ AEAD | pipe | "
             f"pipe's own | (pipe − its own) ÷ AEAD (≤ {TARGET}) | peak memory | within targets |",
             "|---|---|---|---|---|---|---|---|---|---|---|---|"]
    for mib in sizes:
        for command in ("encrypt", "decrypt"):
            pipeLabel = "pipe, message" if command == "encrypt" else "pipe, sealed text"
            byFile = over_floor(results, mib, command, f"{command}, file")
            byPipe = over_floor(results, mib, command, f"{command}, pipe", pipeLabel)
            least = over_floor(results, mib, command, f"bound {command}, file")
            peak = max(results[(mib, f"{command}, {source}")].peak for source in ("file", "pipe"))
            ok = byFile <= TARGET and byPipe <= TARGET and peak <= memory_limit_kb(mib)
            lines.append(
                f"| {mib} MiB | {command} | {ms(median(results, mib, f'AEAD {command}'))} | "
                f"{ms(median(results, mib, f'{command}, file'))} | {byFile:.2f} | "
                f"{ms(median(results, mib, f'bound {command}, file'))} | "
                f"{least:.2f} | "
                f"{ms(median(results, mib, f'{command}, pipe'))} | "
                f"{ms(median(results, mib, pipeLabel))} | {byPipe:.2f} | "
                f"{peak / 1024:.1f} MiB | {'yes' if ok else '**no**'} |")
    if (32, "age encrypt, file") in results:
        lines += ["", "age on the same 32 MiB from a file, for comparison (binary output, no "
                  "hexadecimal text): "
                  f"encrypt {ms(median(results, 32, 'age encrypt, file'))}, "
                  f"decrypt {ms(median(results, 32, 'age decrypt, file'))}."]
    lines += ["", "![Time against message size, beside the floor](performance-large.svg)", "",
              END]
    return "\n".join(lines) + "\n"


def chart(results):
    """A line chart of time against size, one line a command and floor."""
    sizes = sorted({mib for mib, _ in results})
    series = [("encrypt, file", "#1f77b4", ""), ("encrypt, pipe", "#1f77b4", "8 3"),
              ("AEAD encrypt", "#1f77b4", "2 3"), ("decrypt, file", "#d62728", ""),
              ("decrypt, pipe", "#d62728", "8 3"), ("AEAD decrypt", "#d62728", "2 3")]
    width, height, left, bottom = 640, 360, 60, 40
    top = max(median(results, mib, label) for mib in sizes for label, _, _ in series)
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
        points = " ".join(f"{x(mib):.1f},{y(median(results, mib, label)):.1f}"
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
