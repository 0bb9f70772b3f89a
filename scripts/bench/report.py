"""Writes one section of docs/performance.md, between its two marker lines,
from what a benchmark of scripts/bench/ measured, and the section's chart
where it has one; the rest of the page is left as it is.

usage: report.py commands WORK_DIR "LABELS..." DOCS_DIR CPU
       report.py large RESULTS_TSV DOCS_DIR ROUNDS
       report.py python RESULTS_JSON DOCS_DIR
       report.py javascript NATIVE_JSON RESULTS_JSON DOCS_DIR
       report.py windows ROUNDS_DIR DOCS_DIR WINE_VERSION ROUNDS
"""
import datetime
import glob
import json
import os
import platform
import statistics
import subprocess
import sys

MIB = 1 << 20


def markers(name):
    return f"<!-- {name}: written by scripts/bench/ -->", f"<!-- end of {name} -->"


def write_section(docs, name, lines):
    """Puts the section between its markers in docs/performance.md, or at
    the page's end when it has none yet."""
    begin, end = markers(name)
    section = "\n".join([begin, ""] + lines + ["", end]) + "\n"
    path = os.path.join(docs, "performance.md")
    with open(path) as f:
        text = f.read()
    if begin in text:
        text = text[:text.index(begin)] + section + text[text.index(end) + len(end) + 1:]
    else:
        text = text.rstrip("\n") + "\n\n" + section
    with open(path, "w") as f:
        f.write(text)
    print(f"wrote the {name} section of docs/performance.md", file=sys.stderr)


def in_rounds(rounds, mine, base):
    """The median over the rounds of one median over another, taken within
    each round: the machine's speed drifts over a run, far less within a
    round."""
    return statistics.median(r[mine] / r[base] for r in rounds)


def ms(seconds, digits=3):
    return f"{seconds * 1e3:.{digits}f} ms"


def today():
    return datetime.date.today().isoformat()


# Each command against its floor, age and the same program at a fixed
# address; the engine in-process. From scripts/bench/commands.

AGE_MATCH = {"keygen": "age-keygen", "encrypt": "age-encrypt", "decrypt": "age-decrypt"}
COMMANDS = ["keygen", "encrypt", "decrypt"]
ENGINE_SIZES = [64, 4096, 65536]
C_SIZES = [64, 65536]


def command_rounds(work, labels):
    """Each command's median over all runs, each round's medians, and how
    many runs each command had."""
    times = {label: [] for label in labels}
    rounds = []
    for path in sorted(glob.glob(os.path.join(work, "round-*.json"))):
        with open(path) as f:
            results = json.load(f)["results"]
        rounds.append({label: r["median"] for label, r in zip(labels, results)})
        for label, result in zip(labels, results):
            times[label].extend(result["times"])
    medians = {label: statistics.median(values) for label, values in times.items()}
    return medians, rounds, len(times[labels[0]])


def engine_medians(work):
    """Microseconds of CPU time, the median of each engine benchmark: CPU
    time leaves out what a busy host steals from the virtual machine."""
    with open(os.path.join(work, "engine.json")) as f:
        runs = json.load(f)["benchmarks"]
    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3}
    return {run["run_name"]: run["cpu_time"] * scale[run["time_unit"]]
            for run in runs if run.get("aggregate_name") == "median"}


def machine():
    model = "unknown CPU"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    sodium = subprocess.run(["pkg-config", "--modversion", "libsodium"], capture_output=True,
                            text=True).stdout.strip()
    gxx = subprocess.run(["g++", "-dumpfullversion"], capture_output=True, text=True).stdout.strip()
    return (f"{model}, {os.cpu_count()} logical CPUs, Linux {platform.release()}, "
            f"libsodium {sodium}, g++ {gxx}")


def counts(work):
    """label -> (instructions, system calls, minor page faults, peak KiB, binary bytes)"""
    with open(os.path.join(work, "counts.txt")) as f:
        return {label: tuple(int(v) for v in values)
                for label, *values in (line.split() for line in f)}


def commands_section(work, labels, cpu):
    medians, rounds, runs = command_rounds(work, labels)
    engine = engine_medians(work)
    count = counts(work)
    lines = [
        f"Measured by `scripts/bench/commands` on {today()}: {machine()}. Every run is pinned to "
        f"CPU {cpu}.", "",
        "## Each command against its floor", "",
        "A command's floor is `bench/floor.c`: a static C program that takes the same "
        "arguments, calls `sodium_init` and makes the same libsodium calls as the command (the "
        "multiplications, HKDF's two HMACs, the AEAD over the same 64-byte message, the hex "
        "decoding of its keys) and nothing else, linked as the program is (static PIE, the same "
        "hardening). What a command costs beyond it is the program's own: parsing, checking, "
        "formatting and writing, and the C++ runtime.", "",
        f"Times are medians of {runs} runs of each command, taken with hyperfine in "
        f"{len(rounds)} rounds that alternate all the commands; each ratio is the median over the "
        "rounds of the ratio of two commands' medians in one round, so that the machine's drift "
        "over the whole run does not enter it. Instructions are user-space instructions counted "
        "by callgrind in one run, exact from run to run. Page faults are the minor faults of one "
        "run, system calls those strace counts, and peak memory the largest maximum resident "
        "set of 20 runs, each started by `bench/peak_memory.c`, a small static launcher (GNU "
        "time's own resident set would count in its child's peak).", "",
        "| command | median | × floor | instructions | × floor | page faults | system calls "
        "| peak memory |",
        "|---|---|---|---|---|---|---|---|",
    ]
    for command in COMMANDS:
        floor = f"floor-{command}"
        instructions, syscalls, faults, peak, _ = count[command]
        floor_instructions, floor_syscalls, floor_faults, floor_peak, _ = count[floor]
        lines.append(
            f"| {command} | {ms(medians[command])} | {in_rounds(rounds, command, floor):.3f} "
            f"| {instructions:,} | {instructions / floor_instructions:.4f} | {faults} | {syscalls} "
            f"| {peak} KiB |")
        lines.append(
            f"| its floor | {ms(medians[floor])} | 1 | {floor_instructions:,} | 1 "
            f"| {floor_faults} | {floor_syscalls} | {floor_peak} KiB |")

    lines += [
        "", "## Against a do-nothing program and age", "",
        "The do-nothing program is a static C `main` that returns 0: the cost of starting any "
        "process here, which moves from machine to machine against the cost of X25519, so the "
        "floor above is the measure to judge by.", "",
        "| command | median | × do-nothing | age's command | its median | × age "
        "| age's peak memory |",
        "|---|---|---|---|---|---|---|",
    ]
    for command in COMMANDS:
        age = AGE_MATCH[command]
        lines.append(
            f"| {command} | {ms(medians[command])} | {in_rounds(rounds, command, 'nothing'):.3f} "
            f"| {age} | {ms(medians[age])} | {in_rounds(rounds, command, age):.3f} "
            f"| {count[age][3]} KiB |")
    lines.append(f"| nothing | {ms(medians['nothing'])} | 1 | | | | "
                 f"{count['nothing'][3]} KiB (its own) |")

    lines += [
        "", "## What the static PIE costs", "",
        "The same program linked at a fixed address (`-static -no-pie`, built only for this "
        "measurement) beside the static PIE that ships. The PIE relocates its own pointers at "
        "start; packed relative relocations (`-z pack-relative-relocs`) keep that to a short "
        "loop over a table a few dozen words long.", "",
        "| command | static PIE | fixed address | ratio | instructions, PIE "
        "| instructions, fixed |",
        "|---|---|---|---|---|---|",
    ]
    for command in COMMANDS:
        fixed = f"no-pie-{command}"
        lines.append(
            f"| {command} | {ms(medians[command])} | {ms(medians[fixed])} "
            f"| {in_rounds(rounds, command, fixed):.3f} | {count[command][0]:,} "
            f"| {count[fixed][0]:,} |")
    lines += [
        "",
        f"Binary sizes: static PIE {count['keygen'][4]:,} bytes, fixed address "
        f"{count['no-pie-keygen'][4]:,} bytes, the floor {count['floor-keygen'][4]:,} bytes.",
        "", "## The engine in-process", "",
        "Google Benchmark medians of the CPU time of 500 short repetitions, interleaved at "
        "random. Each floor makes the same libsodium calls as the engine, written out by hand, "
        "so the ratio is what the engine adds on top of its primitives.", "",
        "| operation | " + " | ".join(f"{s} B" for s in ENGINE_SIZES) + " |",
        "|---|" + "---|" * len(ENGINE_SIZES),
    ]
    for name in ["Encrypt", "Decrypt"]:
        ours = [engine[f"BM_{name}/{s}"] for s in ENGINE_SIZES]
        floors = [engine[f"BM_{name}Floor/{s}"] for s in ENGINE_SIZES]
        lines.append(f"| `{name}` | " + " | ".join(f"{t:.1f} µs" for t in ours) + " |")
        lines.append(f"| {name} floor | " + " | ".join(f"{t:.1f} µs" for t in floors) + " |")
        lines.append(f"| {name} ÷ floor | " +
                     " | ".join(f"{o / f:.3f}" for o, f in zip(ours, floors)) + " |")
    lines += [
        "", "The C interface, `qv_seal` and `qv_open` through `libquorvaline.so.1`, against the "
        "same floors:", "",
        "| operation | " + " | ".join(f"{s} B" for s in C_SIZES) + " |",
        "|---|" + "---|" * len(C_SIZES),
    ]
    for name, label, floor in [("QvSeal", "qv_seal", "EncryptFloor"),
                               ("QvOpen", "qv_open", "DecryptFloor")]:
        ours = [engine[f"BM_{name}/{s}"] for s in C_SIZES]
        floors = [engine[f"BM_{floor}/{s}"] for s in C_SIZES]
        lines.append(f"| `{label}` | " + " | ".join(f"{t:.1f} µs" for t in ours) + " |")
        lines.append(f"| `{label}` ÷ floor | " +
                     " | ".join(f"{o / f:.3f}" for o, f in zip(ours, floors)) + " |")
    lines += ["", "| primitive or codec | median |", "|---|---|",
              f"| X25519 (`crypto_scalarmult`) | {engine['BM_X25519']:.1f} µs |",
              f"| X25519 with the base point | {engine['BM_X25519Base']:.1f} µs |",
              f"| `DecodePrivateKey` | {engine['BM_DecodePrivateKey']:.2f} µs |"]
    for name in ["HexEncode", "HexDecode"]:
        per_byte = engine[f"BM_{name}/65536"] / 65536
        lines.append(f"| `{name}` of 64 KiB | {engine[f'BM_{name}/65536']:.1f} µs "
                     f"({1 / per_byte:.0f} MB/s) |")
    lines += ["", "![Engine time against message size, and each command beside age's]"
              "(performance.svg)"]

    # The data files scripts/bench/chart.gp draws.
    with open(os.path.join(work, "engine.dat"), "w") as f:
        for s in ENGINE_SIZES:
            f.write(f"{s} " + " ".join(f"{engine[f'BM_{n}/{s}']:.3f}" for n in
                                         ["Encrypt", "EncryptFloor", "Decrypt", "DecryptFloor"]) +
                    "\n")
    with open(os.path.join(work, "commands.dat"), "w") as f:
        for label in COMMANDS + [f"floor-{c}" for c in COMMANDS] + ["nothing"] + list(
                AGE_MATCH.values()):
            f.write(f"{label} {medians[label] * 1e3:.4f}\n")
    return lines


# Large messages from a file and a pipe, beside the AEAD alone and the
# least any command can take. From scripts/bench/large.

class Timings:
    """A command's medians, one a round, in seconds; its peak memory in KB;
    and the floor's times around each of its turns, by operation."""

    def __init__(self, times, peak=0, floors=None):
        self.times, self.peak, self.floors = times, peak, floors or {}


def seconds(text):
    return [float(x) for x in text.split(",")]


def large_results(path):
    """{(mib, label): Timings}; the floor's own lines, "AEAD encrypt" and
    "AEAD decrypt", hold every time it took."""
    results = {}
    with open(path) as f:
        for line in f:
            mib, label, times, *rest = line.rstrip("\n").split("\t")
            timings = Timings(seconds(times))
            if rest:
                peak, encrypts, decrypts = rest
                timings = Timings(timings.times, int(peak),
                                  {"encrypt": seconds(encrypts), "decrypt": seconds(decrypts)})
            results[(int(mib), label)] = timings
    return results


def median_of(results, mib, label):
    return statistics.median(results[(mib, label)].times)


def over_floor(results, mib, command, label, pipe=None):
    """The median over rounds of the command's time, less the pipe's own
    cost in that round for a pipe, over the floor's time around it."""
    mine = results[(mib, label)]
    pipe = results[(mib, pipe)].times if pipe else [0.0] * len(mine.times)
    return statistics.median(
        (m - p) / a for m, p, a in zip(mine.times, pipe, mine.floors[command]))


def large_section(results, rounds):
    sizes = sorted({mib for mib, _ in results})
    lines = ["## Large messages", "",
             f"Messages of {', '.join(str(m) for m in sizes[:-1])} and {sizes[-1]} MiB read from "
             f"standard input, a file and a pipe, beside the floor: `bench/floor_large.c`, "
             f"libsodium's AEAD alone, sealing and opening the same number of bytes in memory "
             f"(its column, *AEAD*), and beside the pipe's own cost, `cat FILE | cat > /dev/null` "
             f"with the command's input. Times are the medians of {rounds} rounds in which the "
             f"commands take turns, three runs each, on one pinned CPU. The floor is timed "
             f"before each command's turn and after the last, and each ratio is the median over "
             f"the rounds of the command's time over the mean of the two floor times around it, "
             f"since this machine's speed moves from one second to the next (its column is the "
             f"median of all its times); through a pipe, the ratio is of the time less the "
             f"pipe's own cost. Peak memory is the largest resident set.", "",
             "*Least* is the least any command can take with its input a file: "
             "`bench/bound_large.c`, a static program linked as the program is, that reads "
             "standard input into memory of its own (all of it in large pages), makes the one "
             "AEAD call and writes the result, with no key agreement, no hexadecimal text (it "
             "reads and writes bytes, half the text) and no wiping. What it takes over the AEAD, "
             "no command that reads its input can avoid: starting a process and bringing the "
             "message into memory.", "",
             "| message | command | AEAD | file | ÷ AEAD | least | ÷ AEAD | pipe | pipe's own "
             "| (pipe − its own) ÷ AEAD | peak memory |",
             "|---|---|---|---|---|---|---|---|---|---|---|"]
    for mib in sizes:
        for command in ("encrypt", "decrypt"):
            pipe = "pipe, message" if command == "encrypt" else "pipe, sealed text"
            peak = max(results[(mib, f"{command}, {source}")].peak for source in ("file", "pipe"))
            lines.append(
                f"| {mib} MiB | {command} | {ms(median_of(results, mib, f'AEAD {command}'), 1)} "
                f"| {ms(median_of(results, mib, f'{command}, file'), 1)} "
                f"| {over_floor(results, mib, command, f'{command}, file'):.2f} "
                f"| {ms(median_of(results, mib, f'bound {command}, file'), 1)} "
                f"| {over_floor(results, mib, command, f'bound {command}, file'):.2f} "
                f"| {ms(median_of(results, mib, f'{command}, pipe'), 1)} "
                f"| {ms(median_of(results, mib, pipe), 1)} "
                f"| {over_floor(results, mib, command, f'{command}, pipe', pipe):.2f} "
                f"| {peak / 1024:.1f} MiB |")
    if (32, "age encrypt, file") in results:
        lines += ["", "age on the same 32 MiB from a file, for comparison (binary output, no "
                  "hexadecimal text): "
                  f"encrypt {ms(median_of(results, 32, 'age encrypt, file'), 1)}, "
                  f"decrypt {ms(median_of(results, 32, 'age decrypt, file'), 1)}."]
    lines += ["", "![Time against message size, beside the floor](performance-large.svg)"]
    return lines


def large_chart(results):
    """A line chart of time against size, one line a command and floor."""
    sizes = sorted({mib for mib, _ in results})
    series = [("encrypt, file", "#1f77b4", ""), ("encrypt, pipe", "#1f77b4", "8 3"),
              ("AEAD encrypt", "#1f77b4", "2 3"), ("decrypt, file", "#d62728", ""),
              ("decrypt, pipe", "#d62728", "8 3"), ("AEAD decrypt", "#d62728", "2 3")]
    width, height, left, bottom = 640, 360, 60, 40
    top = max(median_of(results, mib, label) for mib in sizes for label, _, _ in series)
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
        points = " ".join(f"{x(mib):.1f},{y(median_of(results, mib, label)):.1f}"
                          for mib in sizes)
        parts.append(f'<polyline points="{points}" fill="none" stroke="{colour}" '
                     f'stroke-width="2" stroke-dasharray="{dash}"/>')
        parts.append(f'<text x="{left + 10}" y="{34 + 16 * n}" fill="{colour}">{label}</text>')
    parts.append("</svg>")
    return "\n".join(parts) + "\n"


# The Python package beside PyNaCl and the native engine. From
# scripts/bench/python_calls.py, by way of scripts/bench/python.

PYTHON_SIZES = {64: "64 B", MIB: "1 MiB"}


def shown(seconds):
    return f"{seconds * 1e6:.1f} µs" if seconds < 1e-3 else ms(seconds)


def python_section(measured):
    rounds = [{(size, name): t for size, name, t in r} for r in measured["rounds"]]
    medians = {key: statistics.median(r[key] for r in rounds) for key in rounds[0]}

    def ratio(size, ours, theirs):
        return statistics.median(r[(size, ours)] / r[(size, theirs)] for r in rounds)

    lines = ["## The Python package", "",
             f"Measured by `scripts/bench/python` on {measured['date']} with Debian's Python "
             f"{measured['python']} and PyNaCl {measured['pynacl']}, pinned to one "
             f"CPU: the median over {len(rounds)} rounds, in which every call takes its turn, of "
             "the time per call of a loop of about 20 ms; ratios are taken within each round. A "
             "call of the package makes a new `bytes` for its result, as PyNaCl's do.",
             "",
             "PyNaCl's `Box` computes its shared key when it is made, so that `Box.encrypt` and "
             "`Box.decrypt` do no key agreement at all, while every sealed message here does "
             "three X25519 multiplications to seal (a one-time key pair and two shared "
             "secrets) and two to open. So beside the `Box` of the same message stand a `Box` "
             "made for each call (one multiplication) and the same sealed message made with "
             "PyNaCl's own calls and Python's HMAC (`scripts/bench/python_calls.py`), the same "
             "work as the package's, which is the one to compare it with. The native engine is "
             "`Engine::Encrypt` and `Decrypt`, and `qv_seal` and `qv_open`, the calls the package "
             "makes, measured by a short run of the engine benchmark (`bench/engine_bench.cpp`, "
             "medians of real time) in each round."]
    native_names = {"seal": ("BM_Encrypt", "BM_QvSeal"), "open": ("BM_Decrypt", "BM_QvOpen")}
    for op, c_call in (("seal", "qv_seal"), ("open", "qv_open")):
        word = "encrypt" if op == "seal" else "decrypt"
        box = f"Box.{word}"
        engine_call, c_name = native_names[op]
        lines += ["", f"| {op}ing | " + " | ".join(PYTHON_SIZES.values()) + " |",
                  "|---|" + "---|" * len(PYTHON_SIZES)]
        rows = [
            (f"`quorvaline.{word}`", lambda s: shown(medians[(s, op)])),
            (f"PyNaCl `{box}`, one `Box`", lambda s: shown(medians[(s, f"box {op}")])),
            (f"PyNaCl `{box}`, a new `Box` each call",
             lambda s: shown(medians[(s, f"new box {op}")])),
            ("the same scheme in PyNaCl", lambda s: shown(medians[(s, f"scheme {op}")])),
            (f"native `Engine::{word.capitalize()}`", lambda s: shown(medians[(s, engine_call)])),
            (f"native `{c_call}`", lambda s: shown(medians[(s, c_name)])),
            ("÷ the same scheme in PyNaCl", lambda s: f"{ratio(s, op, f'scheme {op}'):.2f}"),
            ("÷ one `Box`", lambda s: f"{ratio(s, op, f'box {op}'):.2f}"),
            (f"÷ `{c_call}`", lambda s: f"{ratio(s, op, c_name):.3f}"),
        ]
        for label, cell in rows:
            lines.append(f"| {label} | " + " | ".join(cell(s) for s in PYTHON_SIZES) + " |")
    return lines


# The npm package in Node.js and its page in Chromium. From
# javascript/bench/package.bench.mjs, by way of scripts/bench/javascript.

JAVASCRIPT_SIZES = {64: "64 B", 65536: "64 KiB", MIB: "1 MiB"}


def js_time(milliseconds):
    return f"{milliseconds * 1000:.0f} µs" if milliseconds < 1 else f"{milliseconds:.2f} ms"


def kib(size):
    return f"{size / 1024:.1f} KiB"


def javascript_section(native_json, measured):
    """native_json: the native C interface's Google Benchmark run; measured:
    what the package's benchmark measured, times in ms."""
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0}
    with open(native_json) as f:
        native = {run["run_name"]: run["cpu_time"] * scale[run["time_unit"]]
                  for run in json.load(f)["benchmarks"] if run.get("aggregate_name") == "median"}
    calls = measured["calls"]
    lines = ["## JavaScript and WebAssembly", "",
             f"The npm package in `javascript/`, measured by `scripts/bench/javascript` on "
             f"{measured['date']}: Node.js {measured['node']}, {measured['chromium']}, "
             f"{measured['cpu']}, pinned to one CPU. The package seals from key texts to "
             "encrypt's line and opens that line back to bytes, through quorvaline.wasm. Its "
             "floor makes the same libsodium calls through libsodium-wrappers-sumo (libsodium "
             f"compiled to WebAssembly by its own project, {measured['sodium']}; the smaller "
             "libsodium-wrappers has no HMAC-SHA256), with the same texts in and out through the "
             "wrapper's own hexadecimal codec. A stricter floor makes the same calls with "
             "Node.js's native codec (`Buffer`) for the texts, which browsers do not have. Times "
             f"are medians, over {calls['rounds']} rounds in which the six calls take turns, of "
             "each call's median over at least 20 ms; ratios are taken within each round. The "
             "native C interface (`qv_seal` and `qv_open` on bytes, Google Benchmark) is there "
             "for scale.", "",
             "| operation | package | floor | ÷ floor | native-hex floor | ÷ it | native |",
             "|---|---|---|---|---|---|---|"]
    for op, c_name in (("seal", "BM_QvSeal"), ("open", "BM_QvOpen")):
        for size, name in JAVASCRIPT_SIZES.items():
            r = calls[str(size)]
            lines.append(
                f"| {op}, {name} | {js_time(r[op])} | {js_time(r[f'{op} floor'])} "
                f"| {r[f'{op} ÷ floor']:.3f} | {js_time(r[f'{op} native-hex floor'])} "
                f"| {r[f'{op} ÷ native-hex floor']:.3f} | {js_time(native[f'{c_name}/{size}'])} |")
    sizes = measured["sizes"]
    lines += ["", "The package reads and writes the texts through the engine's own hexadecimal "
              "codec, in SIMD128, and frames a sealed text in one pass; its libsodium is built "
              "with -O3 and SIMD128 but for its ChaCha20 file, which is faster without (the "
              "flags of scripts/javascript, chosen by measuring). The wrapper is installed from "
              "the npm registry as a development dependency of the package, at the version its "
              "lock file pins.", "",
              "| what | size | gzipped |", "|---|---|---|",
              f"| quorvaline.wasm | {kib(sizes['wasm'][0])} | {kib(sizes['wasm'][1])} |",
              "| module and loader, as the package ships them (the module embedded as base64) "
              f"| {kib(sizes['loader'][0])} | {kib(sizes['loader'][1])} |",
              f"| the page, every file it loads | {kib(sizes['page'][0])} "
              f"| {kib(sizes['page'][1])} |", "",
              f"The page is ready to seal {js_time(measured['ready'])} after its navigation "
              f"starts: the median of {measured['loads']} loads from 127.0.0.1 with the cache "
              "off, in headless Chromium, to the mark the page sets once the module is compiled "
              "and its buttons work."]
    return lines


# The Windows program under Wine. From scripts/bench/windows.

def windows_rounds(folder):
    """[{command: median seconds}] for each round, and {command: fastest run}."""
    rounds, fastest = [], {}
    for path in sorted(glob.glob(os.path.join(folder, "round-*.json"))):
        with open(path) as f:
            results = json.load(f)["results"]
        rounds.append({r["command"]: r["median"] for r in results})
        for r in results:
            fastest[r["command"]] = min(fastest.get(r["command"], 1e9), min(r["times"]))
    return rounds, fastest


def windows_section(rounds, fastest, wine, count):
    medians = {name: statistics.median(r[name] for r in rounds) for name in rounds[0]}
    lines = ["## Windows, under Wine", "",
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
             "", "| command | median | × do-nothing | × random | fastest run "
             "| × do-nothing's fastest |", "|---|---|---|---|---|---|"]
    for name in ("keygen", "encrypt", "decrypt", "random", "nothing"):
        lines.append(f"| {name} | {ms(medians[name], 1)} | {in_rounds(rounds, name, 'nothing'):.3f} "
                     f"| {in_rounds(rounds, name, 'random'):.3f} | {ms(fastest[name], 1)} "
                     f"| {fastest[name] / fastest['nothing']:.3f} |")
    return lines


def main():
    section, *args = sys.argv[1:] or [""]
    if section == "commands" and len(args) == 4:
        work, labels, docs, cpu = args
        write_section(docs, "commands", commands_section(work, labels.split(), cpu))
    elif section == "large" and len(args) == 3:
        path, docs, rounds = args
        results = large_results(path)
        write_section(docs, "large messages", large_section(results, rounds))
        with open(os.path.join(docs, "performance-large.svg"), "w") as f:
            f.write(large_chart(results))
    elif section == "python" and len(args) == 2:
        with open(args[0]) as f:
            write_section(args[1], "python", python_section(json.load(f)))
    elif section == "javascript" and len(args) == 3:
        with open(args[1]) as f:
            write_section(args[2], "javascript", javascript_section(args[0], json.load(f)))
    elif section == "windows" and len(args) == 4:
        folder, docs, wine, count = args
        write_section(docs, "windows", windows_section(*windows_rounds(folder), wine, count))
    else:
        sys.exit(__doc__.split("\n\n")[1])


if __name__ == "__main__":
    main()
