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

TARGET_FLOOR_TIME = 1.10
TARGET_FLOOR_INSTRUCTIONS = 1.02
TARGET_PIE = 1.03
TARGET_AGE = 0.35
TARGET_PEAK_KB = 1024
TARGET_ENGINE = 1.05
SIZES = [64, 4096, 65536]
C_SIZES = [64, 65536]
TARGET_C = 1.05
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


def counts(work):
    """label -> (instructions, system calls, minor page faults, peak KiB, binary bytes)"""
    result = {}
    for line in open(os.path.join(work, "counts.txt")):
        label, *values = line.split()
        result[label] = tuple(int(v) for v in values)
    return result


def main():
    work, labels, docs, cpu = sys.argv[1], sys.argv[2].split(), sys.argv[3], sys.argv[4]
    medians, rounds, runs = command_medians(work, labels)
    engine = engine_medians(work)
    count = counts(work)
    commands = ["keygen", "encrypt", "decrypt"]

    lines = [
        "# Performance", "",
        f"Measured by `scripts/bench` on {datetime.date.today().isoformat()}: {machine()}. "
        f"Every run is pinned to CPU {cpu}. Run `scripts/bench` to measure again; it rewrites "
        "this page.", "",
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
        f"| command | median | × floor (≤ {TARGET_FLOOR_TIME}) | instructions "
        f"| × floor (≤ {TARGET_FLOOR_INSTRUCTIONS}) | page faults | system calls "
        f"| peak memory (≤ {TARGET_PEAK_KB} KiB) |",
        "|---|---|---|---|---|---|---|---|",
    ]
    for command in commands:
        floor = f"floor-{command}"
        time_ratio = ratio(rounds, command, floor)
        instructions, syscalls, faults, peak, _ = count[command]
        floor_instructions, floor_syscalls, floor_faults, floor_peak, _ = count[floor]
        instruction_ratio = instructions / floor_instructions
        lines.append(
            f"| {command} | {medians[command] * 1e3:.3f} ms | {time_ratio:.3f} "
            f"{verdict(time_ratio <= TARGET_FLOOR_TIME)} | {instructions:,} "
            f"| {instruction_ratio:.4f} {verdict(instruction_ratio <= TARGET_FLOOR_INSTRUCTIONS)} "
            f"| {faults} | {syscalls} | {peak} KiB {verdict(peak <= TARGET_PEAK_KB)} |")
        lines.append(
            f"| its floor | {medians[floor] * 1e3:.3f} ms | 1 | {floor_instructions:,} | 1 "
            f"| {floor_faults} | {floor_syscalls} | {floor_peak} KiB |")

    lines += [
        "", "## Against a do-nothing program and age", "",
        "The do-nothing program is a static C `main` that returns 0: the cost of starting any "
        "process here, which moves from machine to machine against the cost of X25519, so the "
        "floor above is the measure to judge by.", "",
        "| command | median | × do-nothing | age's command | its median "
        f"| × age (≤ {TARGET_AGE}) | age's peak memory |",
        "|---|---|---|---|---|---|---|",
    ]
    for command in commands:
        age = AGE_MATCH[command]
        versus_age = ratio(rounds, command, age)
        lines.append(
            f"| {command} | {medians[command] * 1e3:.3f} ms "
            f"| {ratio(rounds, command, 'nothing'):.3f} | {age} | {medians[age] * 1e3:.3f} ms "
            f"| {versus_age:.3f} {verdict(versus_age <= TARGET_AGE)} | {count[age][3]} KiB |")
    lines.append(f"| nothing | {medians['nothing'] * 1e3:.3f} ms | 1 | | | | "
                 f"{count['nothing'][3]} KiB (its own) |")

    lines += [
        "", "## What the static PIE costs", "",
        "The same program linked at a fixed address (`-static -no-pie`, built only for this "
        "measurement) beside the static PIE that ships. The PIE relocates its own pointers at "
        "start; packed relative relocations (`-z pack-relative-relocs`) keep that to a short "
        "loop over a table a few dozen words long.", "",
        f"| command | static PIE | fixed address | ratio (≤ {TARGET_PIE}) | instructions, PIE "
        "| instructions, fixed |",
        "|---|---|---|---|---|---|",
    ]
    for command in commands:
        fixed = f"no-pie-{command}"
        pie_ratio = ratio(rounds, command, fixed)
        lines.append(
            f"| {command} | {medians[command] * 1e3:.3f} ms | {medians[fixed] * 1e3:.3f} ms "
            f"| {pie_ratio:.3f} {verdict(pie_ratio <= TARGET_PIE)} | {count[command][0]:,} "
            f"| {count[fixed][0]:,} |")
    lines += [
        "",
        f"Binary sizes: static PIE {count['keygen'][4]:,} bytes, fixed address "
        f"{count['no-pie-keygen'][4]:,} bytes, the floor {count['floor-keygen'][4]:,} bytes.",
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
    lines += [
        "", "The C interface, `qv_seal` and `qv_open` through `libquorvaline.so.1`, against the "
        "same floors:", "",
        "| operation | 64 B | 65536 B |", "|---|---|---|",
    ]
    for name, floor in [("QvSeal", "EncryptFloor"), ("QvOpen", "DecryptFloor")]:
        ours = [engine[f"BM_{name}/{s}"] for s in C_SIZES]
        floors = [engine[f"BM_{floor}/{s}"] for s in C_SIZES]
        label = {"QvSeal": "qv_seal", "QvOpen": "qv_open"}[name]
        lines.append(f"| `{label}` | " + " | ".join(f"{t:.1f} µs" for t in ours) + " |")
        lines.append(f"| `{label}` ÷ floor (target ≤ {TARGET_C}) | " + " | ".join(
            f"{o / f:.3f} {verdict(o / f <= TARGET_C)}" for o, f in zip(ours, floors)) + " |")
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
    # The large-message section is scripts/bench_large's: kept as it is.
    path = os.path.join(docs, "performance.md")
    old = open(path).read() if os.path.exists(path) else ""
    marker = "<!-- large messages: written by scripts/bench_large -->"
    if marker in old:
        lines += [old[old.index(marker):].rstrip("\n"), ""]
    with open(path, "w") as f:
        f.write("\n".join(lines))

    with open(os.path.join(work, "engine.dat"), "w") as f:
        for s in SIZES:
            f.write(f"{s} " + " ".join(f"{engine[f'BM_{n}/{s}']:.3f}" for n in
                                         ["Encrypt", "EncryptFloor", "Decrypt", "DecryptFloor"]) +
                    "\n")
    with open(os.path.join(work, "commands.dat"), "w") as f:
        for label in commands + [f"floor-{c}" for c in commands] + ["nothing"] + list(
                AGE_MATCH.values()):
            f.write(f"{label} {medians[label] * 1e3:.4f}\n")


if __name__ == "__main__":
    main()
