"""Turns the raw results of scripts/bench into docs/performance.md and the
data files that scripts/bench_chart.gp draws.

usage: bench_report.py WORK_DIR "LABELS..." DOCS_DIR CPU
"""
import datetime
import glob
import json
import os
import platform
import statistics
import subprocess
import sys

TARGET_FLOOR = 1.3
TARGET_AGE = 0.35
TARGET_PEAK_KB = 1024
TARGET_ENGINE = 1.05
SIZES = [64, 4096, 65536]
AGE_MATCH = {"keygen": "age-keygen", "encrypt": "age-encrypt", "decrypt": "age-decrypt"}


def command_medians(work, labels):
    """The median time of each command over all rounds, and each round's
    medians, from which the ratios are taken round by round: the commands of
    one round run within a second of each other, while the machine's speed
    drifts over the minutes of the whole run."""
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


def ratio(rounds, label, base):
    return statistics.median(r[label] / r[base] for r in rounds)


def engine_medians(work):
    with open(os.path.join(work, "engine.json")) as f:
        runs = json.load(f)["benchmarks"]
    medians = {}
    for run in runs:
        if run.get("aggregate_name") == "median":
            scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3}[run["time_unit"]]
            # CPU time leaves out what a busy host steals from the virtual machine.
            medians[run["run_name"]] = run["cpu_time"] * scale  # microseconds
    return medians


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


def verdict(ok):
    return "yes" if ok else "**no**"


def main():
    work, labels, docs, cpu = sys.argv[1], sys.argv[2].split(), sys.argv[3], sys.argv[4]
    medians, rounds, runs = command_medians(work, labels)
    engine = engine_medians(work)
    peaks = dict(line.split() for line in open(os.path.join(work, "peak.txt")))
    floor = medians["nothing"]

    lines = [
        "# Performance", "",
        f"Measured by `scripts/bench` on {datetime.date.today().isoformat()}: {machine()}. "
        f"Every run is pinned to CPU {cpu}. Run `scripts/bench` to measure again; it rewrites "
        "this page.", "",
        "## Whole processes", "",
        f"Medians of {runs} runs of each command, taken with hyperfine in {len(rounds)} rounds "
        "that alternate the commands. Each ratio is the median over the rounds of the ratio of "
        "the two commands' medians in one round, so that the machine's drift over the whole run "
        "does not enter it. The do-nothing "
        "program is a static C `main` that returns 0: the cost of starting any process here. "
        "The message is 64 bytes. Peak memory is the largest maximum resident set of 20 runs.", "",
        "| command | median | × do-nothing (target ≤ 1.3) | age's command | × age (target ≤ 0.35) "
        "| peak memory (target ≤ 1024 KiB) |",
        "|---|---|---|---|---|---|",
    ]
    for label in labels:
        versus_floor = ratio(rounds, label, "nothing")
        row = f"| {label} | {medians[label] * 1e3:.3f} ms | {versus_floor:.3f}"
        if label in AGE_MATCH:
            age = AGE_MATCH[label]
            versus_age = ratio(rounds, label, age)
            row += (f" {verdict(versus_floor <= TARGET_FLOOR)} | {age} | {versus_age:.3f} "
                    f"{verdict(versus_age <= TARGET_AGE)} | {peaks[label]} KiB "
                    f"{verdict(int(peaks[label]) <= TARGET_PEAK_KB)} |")
        else:
            row += f" | | | {peaks[label]} KiB |"
        lines.append(row)

    x25519 = engine["BM_X25519"] / 1e6  # seconds, like the process medians
    lines += [
        "",
        f"The work a command cannot skip sets its own floor: `encrypt` makes three X25519 "
        f"multiplications (one for the one-time public key, two shared secrets) and `decrypt` "
        f"two, at {x25519 * 1e6:.0f} µs each here (table below), so the primitives alone put "
        f"`encrypt` at {(floor + 3 * x25519) / floor:.2f}× and `decrypt` at "
        f"{(floor + 2 * x25519) / floor:.2f}× the do-nothing program on this machine.",
        "",
        "What keeps the start-up small: the program is linked statically (libsodium and the C "
        "and C++ runtimes), so the dynamic loader has nothing to do; it uses no iostreams and "
        "has no static initialisers of its own; a private key derives its public key only when "
        "asked, so `encrypt` and `decrypt` make no multiplication that they do not need; and a "
        "sealed message is built in one allocation.",
    ]
    lines += [
        "", "## The engine in-process", "",
        "Google Benchmark medians of the CPU time of 500 short repetitions, interleaved at random. Each floor makes the "
        "same libsodium calls as the engine, written out by hand, so the ratio is what the "
        "engine adds on top of its primitives.", "",
        "| operation | " + " | ".join(f"{s} B" for s in SIZES) + " |",
        "|---|" + "---|" * len(SIZES),
    ]
    for name in ["Encrypt", "Decrypt"]:
        ours = [engine[f"BM_{name}/{s}"] for s in SIZES]
        floors = [engine[f"BM_{name}Floor/{s}"] for s in SIZES]
        lines.append(f"| `{name}` | " + " | ".join(f"{t:.1f} µs" for t in ours) + " |")
        lines.append(f"| {name} floor | " + " | ".join(f"{t:.1f} µs" for t in floors) + " |")
        lines.append(f"| {name} ÷ floor (target ≤ 1.05) | " + " | ".join(
            f"{o / f:.3f} {verdict(o / f <= TARGET_ENGINE)}" for o, f in zip(ours, floors)) + " |")
    lines += ["", "| primitive or codec | median |", "|---|---|"]
    lines.append(f"| X25519 (`crypto_scalarmult`) | {engine['BM_X25519']:.1f} µs |")
    lines.append(f"| X25519 with the base point | {engine['BM_X25519Base']:.1f} µs |")
    lines.append(f"| `DecodePrivateKey` | {engine['BM_DecodePrivateKey']:.2f} µs |")
    for name in ["HexEncode", "HexDecode"]:
        per_byte = engine[f"BM_{name}/65536"] / 65536
        lines.append(f"| `{name}` of 64 KiB | {engine[f'BM_{name}/65536']:.1f} µs "
                     f"({1 / per_byte:.0f} MB/s) |")
    lines += ["", "![Engine time against message size, and each command beside age's]"
              "(performance.svg)", ""]
    with open(os.path.join(docs, "performance.md"), "w") as f:
        f.write("\n".join(lines))

    with open(os.path.join(work, "engine.dat"), "w") as f:
        for s in SIZES:
            f.write(f"{s} " + " ".join(f"{engine[f'BM_{n}/{s}']:.3f}" for n in
                                         ["Encrypt", "EncryptFloor", "Decrypt", "DecryptFloor"]) +
                    "\n")
    with open(os.path.join(work, "commands.dat"), "w") as f:
        for label in labels:
            f.write(f"{label} {medians[label] * 1e3:.4f}\n")


if __name__ == "__main__":
    main()
