"""Measures the Python package's per-call cost of sealing and opening 64 B and
1 MiB beside PyNaCl and beside the native engine, and writes each round's
times to RESULTS_JSON, from which scripts/bench/report.py writes its section
of docs/performance.md.

usage: python_calls.py ENGINE_BENCH RESULTS_JSON ROUNDS
Run with the Python of a venv where the wheel is installed and PyNaCl is seen;
ENGINE_BENCH is the engine benchmark program, run once in each round.
"""
import datetime
import hashlib
import hmac
import json
import os
import subprocess
import sys
import time

import nacl.bindings as sodium
from nacl.public import Box, PrivateKey as NaclPrivateKey

import quorvaline

SIZES = [64, 1 << 20]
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


def measure(bench: str, rounds: int) -> list[Round]:
    """Each round's time per call of each call per size, the package's,
    PyNaCl's and the native engine's taking turns in each round."""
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
    return results


def main() -> None:
    bench, out, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
    results = measure(bench, rounds)
    with open(out, "w") as f:
        json.dump({"date": datetime.date.today().isoformat(), "python": sys.version.split()[0],
                   "pynacl": __import__("nacl").__version__,
                   "rounds": [[[size, name, seconds] for (size, name), seconds in r.items()]
                              for r in results]}, f)


if __name__ == "__main__":
    main()
