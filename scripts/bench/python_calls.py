"""Measures the Python package's per-call cost of sealing and opening 64 B and
1 MiB beside PyNaCl and beside the native engine, and writes its section of
docs/performance.md, between its markers.

usage: bench_python.py ENGINE_BENCH DOCS_DIR ROUNDS
Run with the Python of a venv where the wheel is installed and PyNaCl is seen;
ENGINE_BENCH is the engine benchmark program, run once in each round.
"""
import datetime
import hashlib
import hmac
import json
import os
import statistics
import subprocess
import sys
import time

import nacl.bindings as sodium
from nacl.public import Box, PrivateKey as NaclPrivateKey

import quorvaline
from doc_section import write_section

BEGIN = "<!-- python: written by scripts/bench_python -->"
END = "<!-- end of python -->"
SIZES = {64: "64 B", 1 << 20: "1 MiB"}
TARGET_NACL = 1.2
TARGET_NATIVE = 1.1
LABEL = b"quorvaline-v1"
NATIVE = ["BM_Encrypt", "BM_Decrypt", "BM_QvSeal", "BM_QvOpen"]


def scheme_key(ikm: bytes, nonce: bytes) -> bytes:
    prk = hmac.new(nonce, ikm, hashlib.sha256).digest()
    return hmac.new(prk, LABEL + b"\x01", hashlib.sha256).digest()


def scheme_seal(sender: bytes, recipient_public: bytes, message: bytes) -> bytes:
    """The same sealed message made with PyNaCl's own calls and Python's HMAC:
    the package's work, written in Python."""
    one_time_public, one_time = sodium.crypto_box_keypair()
    nonce = os.urandom(24)
    ikm = (sodium.crypto_scalarmult(one_time, recipient_public) +
           sodium.crypto_scalarmult(sender, recipient_public))
    return one_time_public + nonce + sodium.crypto_aead_xchacha20poly1305_ietf_encrypt(
        message, None, nonce, scheme_key(ikm, nonce))


def scheme_open(recipient: bytes, sender_public: bytes, sealed: bytes) -> bytes:
    nonce = sealed[32:56]
    ikm = (sodium.crypto_scalarmult(recipient, sealed[:32]) +
           sodium.crypto_scalarmult(recipient, sender_public))
    return sodium.crypto_aead_xchacha20poly1305_ietf_decrypt(sealed[56:], None, nonce,
                                                             scheme_key(ikm, nonce))


def calls(size: int) -> dict[str, object]:
    """Each measured call for a message of `size` bytes, as a function of no
    arguments."""
    message = os.urandom(size)
    alice, bob = quorvaline.PrivateKey.generate(), quorvaline.PrivateKey.generate()
    sealed = quorvaline.encrypt(alice, bob.public_key, message)
    nacl_alice, nacl_bob = NaclPrivateKey(bytes(alice)), NaclPrivateKey(bytes(bob))
    box = Box(nacl_alice, nacl_bob.public_key)
    boxed = box.encrypt(message)
    raw_alice, raw_bob = bytes(alice), bytes(bob)
    raw_alice_public, raw_bob_public = bytes(alice.public_key), bytes(bob.public_key)
    scheme_sealed = scheme_seal(raw_alice, raw_bob_public, message)
    assert scheme_open(raw_bob, raw_alice_public, sealed) == message
    assert quorvaline.decrypt(bob, alice.public_key, scheme_sealed) == message
    return {
        "seal": lambda: quorvaline.encrypt(alice, bob.public_key, message),
        "open": lambda: quorvaline.decrypt(bob, alice.public_key, sealed),
        "box seal": lambda: box.encrypt(message),
        "box open": lambda: box.decrypt(boxed),
        "new box seal": lambda: Box(nacl_alice, nacl_bob.public_key).encrypt(message),
        "new box open": lambda: Box(nacl_bob, nacl_alice.public_key).decrypt(boxed),
        "scheme seal": lambda: scheme_seal(raw_alice, raw_bob_public, message),
        "scheme open": lambda: scheme_open(raw_bob, raw_alice_public, sealed),
    }


def per_call(call: object, count: int) -> float:
    """Seconds per call of `count` calls in a row."""
    start = time.perf_counter()
    for _ in range(count):
        call()  # type: ignore[operator]
    return (time.perf_counter() - start) / count


def native(bench: str) -> dict[str, float]:
    """Seconds per call of the engine's calls, medians of real time of a short
    run of the engine benchmark."""
    done = subprocess.run([bench, "--benchmark_filter=^BM_(Encrypt|Decrypt|QvSeal|QvOpen)/(64|1048576)$",
                           "--benchmark_repetitions=5", "--benchmark_min_time=0.01",
                           "--benchmark_report_aggregates_only=true", "--benchmark_format=json"],
                          capture_output=True, check=True, text=True)
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3}
    return {run["run_name"]: run["real_time"] * scale[run["time_unit"]]
            for run in json.loads(done.stdout)["benchmarks"] if run.get("aggregate_name") == "median"}


Round = dict[tuple[int, str], float]


def measure(bench: str, rounds: int) -> tuple[Round, list[Round]]:
    """Medians of each call per size, the package's, PyNaCl's and the native
    engine's taking turns in each round; and each round's times, from which
    ratios are taken round by round."""
    results: list[Round] = []
    prepared = {size: calls(size) for size in SIZES}
    counts = {size: {name: max(1, round(0.02 / per_call(call, 3)))
                     for name, call in prepared[size].items()} for size in SIZES}
    for _ in range(rounds):
        engine = native(bench)
        result = {(size, name): engine[f"{name}/{size}"] for size in SIZES for name in NATIVE}
        result.update({(size, name): per_call(call, counts[size][name])
                       for size in SIZES for name, call in prepared[size].items()})
        results.append(result)
    medians = {key: statistics.median(r[key] for r in results) for key in results[0]}
    return medians, results


def shown(seconds: float) -> str:
    return f"{seconds * 1e6:.1f} µs" if seconds < 1e-3 else f"{seconds * 1e3:.3f} ms"


def verdict(ok: bool) -> str:
    return "yes" if ok else "**no**"


def section(medians: Round, rounds: list[Round], count: int) -> str:
    def ratio(size: int, ours: str, theirs: str) -> float:
        return statistics.median(r[(size, ours)] / r[(size, theirs)] for r in rounds)

    lines = [BEGIN, "", "## The Python package", "",
             f"Measured by `scripts/bench_python` on {datetime.date.today()} with Debian's Python "
             f"{sys.version.split()[0]} and PyNaCl {__import__('nacl').__version__}, pinned to one "
             f"CPU: the median over {count} rounds, in which every call takes its turn, of the "
             "time per call of a loop of about 20 ms; ratios are taken within each round. A "
             "call of the package makes a new `bytes` for its result, as PyNaCl's do.",
             "",
             "PyNaCl's `Box` computes its shared key when it is made, so that `Box.encrypt` and "
             "`Box.decrypt` do no key agreement at all, while every sealed message here does "
             "three X25519 multiplications to seal (a one-time key pair and two shared "
             "secrets) and two to open. So beside the `Box` of the same message stand a `Box` "
             "made for each call (one multiplication) and the same sealed message made with "
             "PyNaCl's own calls and Python's HMAC (`scripts/bench_python.py`), the same work "
             "as the package's, by which the target of at most "
             f"{TARGET_NACL}× PyNaCl is judged. The native engine is `Engine::Encrypt` and "
             "`Decrypt`, and `qv_seal` and `qv_open`, the calls the package makes, measured by "
             "a short run of the engine benchmark (`bench/engine_bench.cpp`, medians of real "
             "time) in each round; the target for "
             f"1 MiB is at most {TARGET_NATIVE}× `qv_seal` and `qv_open`."]
    native_names = {"seal": ("BM_Encrypt", "BM_QvSeal"), "open": ("BM_Decrypt", "BM_QvOpen")}
    for op, c_call in (("seal", "qv_seal"), ("open", "qv_open")):
        word = "encrypt" if op == "seal" else "decrypt"
        lines += ["", f"| {op}ing | " + " | ".join(SIZES.values()) + " |",
                  "|---|" + "---|" * len(SIZES)]
        box = "Box.encrypt" if op == "seal" else "Box.decrypt"
        rows = [
            (f"`quorvaline.{word}`", lambda s: shown(medians[(s, op)])),
            (f"PyNaCl `{box}`, one `Box`", lambda s: shown(medians[(s, f'box {op}')])),
            (f"PyNaCl `{box}`, a new `Box` each call",
             lambda s: shown(medians[(s, f'new box {op}')])),
            ("the same scheme in PyNaCl", lambda s: shown(medians[(s, f'scheme {op}')])),
            ("native `Engine::" + ("Encrypt" if op == "seal" else "Decrypt") + "`",
             lambda s: shown(medians[(s, native_names[op][0])])),
            (f"native `{c_call}`", lambda s: shown(medians[(s, native_names[op][1])])),
            (f"÷ the same scheme in PyNaCl (target ≤ {TARGET_NACL} at 64 B)",
             lambda s: f"{ratio(s, op, f'scheme {op}'):.2f}" +
             (f" {verdict(ratio(s, op, f'scheme {op}') <= TARGET_NACL)}" if s == 64 else "")),
            ("÷ one `Box`", lambda s: f"{ratio(s, op, f'box {op}'):.2f}"),
            (f"÷ `{c_call}` (target ≤ {TARGET_NATIVE} at 1 MiB)",
             lambda s: f"{ratio(s, op, native_names[op][1]):.3f}" +
             (f" {verdict(ratio(s, op, native_names[op][1]) <= TARGET_NATIVE)}"
              if s == 1 << 20 else "")),
        ]
        for label, cell in rows:
            lines.append(f"| {label} | " + " | ".join(cell(s) for s in SIZES) + " |")
    lines += ["", END]
    return "\n".join(lines) + "\n"


def main() -> None:
    bench, docs, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
    medians, results = measure(bench, rounds)
    write_section(os.path.join(docs, "performance.md"), BEGIN, END,
                  section(medians, results, rounds))


if __name__ == "__main__":
    main()
