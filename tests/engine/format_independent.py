"""A second implementation of the sealed-message format, written from
docs/format.md with other libraries (X25519 and HKDF from OpenSSL through
python3-cryptography, XChaCha20-Poly1305 through PyNaCl). It checks the
committed vectors and trades fresh messages with the program both ways.

usage: format_independent.py VECTORS_JSON PROGRAM
"""
import json
import os
import subprocess
import sys

from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.serialization import Encoding, PublicFormat
from cryptography.hazmat.primitives.asymmetric.x25519 import X25519PrivateKey, X25519PublicKey
from cryptography.hazmat.primitives.kdf.hkdf import HKDF
from nacl.bindings import (crypto_aead_xchacha20poly1305_ietf_decrypt,
                           crypto_aead_xchacha20poly1305_ietf_encrypt, crypto_core_ed25519_add,
                           crypto_scalarmult_ed25519_base_noclamp)
from nacl.exceptions import CryptoError

LABEL = b"quorvaline-v1"
P = 2**255 - 19
# The Edwards encodings of the eight points of order dividing 8.
SMALL_ORDER = [bytes.fromhex(h) for h in (
    "0100000000000000000000000000000000000000000000000000000000000000",
    "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
    "0000000000000000000000000000000000000000000000000000000000000000",
    "0000000000000000000000000000000000000000000000000000000000000080",
    "c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac037a",
    "c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac03fa",
    "26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc05",
    "26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc85",
)]


class OpenError(Exception):
    pass


def public_of(private):
    return X25519PrivateKey.from_private_bytes(private).public_key().public_bytes(
        Encoding.Raw, PublicFormat.Raw)


def x25519(private, public, reason):
    try:
        shared = X25519PrivateKey.from_private_bytes(private).exchange(
            X25519PublicKey.from_public_bytes(public))
    except ValueError:  # OpenSSL refuses an all-zero result
        raise OpenError(reason)
    if shared == bytes(32):
        raise OpenError(reason)
    return shared


def message_key(ss1, ss2, nonce):
    return HKDF(algorithm=hashes.SHA256(), length=32, salt=nonce, info=LABEL).derive(ss1 + ss2)


def seal(sender_private, recipient_public, ephemeral_private, nonce, plaintext):
    ss1 = x25519(ephemeral_private, recipient_public, "ecdh ss1")
    ss2 = x25519(sender_private, recipient_public, "ecdh ss2")
    key = message_key(ss1, ss2, nonce)
    return (public_of(ephemeral_private) + nonce +
            crypto_aead_xchacha20poly1305_ietf_encrypt(plaintext, None, nonce, key))


def open_sealed(recipient_private, sender_public, sealed):
    if len(sealed) < 56:
        raise OpenError("message too short")
    ss1 = x25519(recipient_private, sealed[:32], "ecdh ss1")
    ss2 = x25519(recipient_private, sender_public, "ecdh ss2")
    key = message_key(ss1, ss2, sealed[32:56])
    if len(sealed) < 72:
        raise OpenError("authentication")
    try:
        return crypto_aead_xchacha20poly1305_ietf_decrypt(sealed[56:], None, sealed[32:56], key)
    except CryptoError:
        raise OpenError("authentication")


def equivalent_encodings(private):
    """Every encoding of the public key of `private` that X25519 treats as
    that key: the key plus each point of order dividing 8 (added on the
    Edwards curve, then mapped to u = (1 + y) / (1 - y)), each with bit 255
    clear and set."""
    scalar = bytearray(private)
    scalar[0] &= 248
    scalar[31] = (scalar[31] & 127) | 64
    point = crypto_scalarmult_ed25519_base_noclamp(bytes(scalar))
    encodings = set()
    for small in SMALL_ORDER:
        y = int.from_bytes(crypto_core_ed25519_add(point, small), "little") & ((1 << 255) - 1)
        u = (1 + y) * pow(1 - y, -1, P) % P
        encodings.add(u.to_bytes(32, "little"))
        encodings.add((u | 1 << 255).to_bytes(32, "little"))
    return encodings


def check_vectors(path):
    with open(path) as f:
        vectors = json.load(f)
    assert vectors["label"] == LABEL.decode()
    for v in vectors["seal"]:
        h = {k: bytes.fromhex(v[k]) for k in v if k != "comment"}
        sealed = seal(h["sender_private"], public_of(h["recipient_private"]),
                      h["ephemeral_private"], h["nonce"], h["plaintext"])
        assert sealed == h["sealed"], v["comment"]
        assert open_sealed(h["recipient_private"], public_of(h["sender_private"]),
                           h["sealed"]) == h["plaintext"], v["comment"]
        recipient_public = public_of(h["recipient_private"])
        assert h["ephemeral_public"] == public_of(h["ephemeral_private"]), v["comment"]
        assert h["ss1"] == x25519(h["ephemeral_private"], recipient_public, "ecdh ss1")
        assert h["ss2"] == x25519(h["sender_private"], recipient_public, "ecdh ss2")
        assert h["message_key"] == message_key(h["ss1"], h["ss2"], h["nonce"]), v["comment"]
    for v in vectors["seal_failures"]:
        h = {k: bytes.fromhex(v[k]) for k in v if k not in ("comment", "error")}
        try:
            seal(h["sender_private"], h["recipient_public"], h["ephemeral_private"], h["nonce"],
                 h["plaintext"])
        except OpenError as error:
            assert str(error) == v["error"], (v["comment"], str(error))
        else:
            raise AssertionError(f"sealed: {v['comment']}")
    base = next(s for s in vectors["seal"] if s["comment"] == "a line of text")
    one_time_keys = equivalent_encodings(bytes.fromhex(base["ephemeral_private"]))
    sender_keys = equivalent_encodings(bytes.fromhex(base["sender_private"]))
    for v in vectors["equivalent"]:
        h = {k: bytes.fromhex(v[k]) for k in v if k != "comment"}
        assert h["sealed"][:32] in one_time_keys and h["sender_public"] in sender_keys, v["comment"]
        assert (h["sealed"].hex(), h["sender_public"].hex()) != (
            base["sealed"], public_of(bytes.fromhex(base["sender_private"])).hex()), v["comment"]
        assert open_sealed(h["recipient_private"], h["sender_public"],
                           h["sealed"]) == h["plaintext"], v["comment"]
    for v in vectors["open_failures"]:
        try:
            open_sealed(bytes.fromhex(v["recipient_private"]), bytes.fromhex(v["sender_public"]),
                        bytes.fromhex(v["sealed"]))
        except OpenError as error:
            assert str(error) == v["error"], (v["comment"], str(error))
        else:
            raise AssertionError(f"opened: {v['comment']}")
    return sum(len(vectors[k]) for k in ("seal", "seal_failures", "equivalent")), len(
        vectors["open_failures"])


def run(program, *args):
    result = subprocess.run([program, *args], capture_output=True, check=True)
    return result.stdout


def trade_with_program(program):
    keys = []
    for _ in range(2):
        lines = run(program, "keygen").decode().splitlines()
        keys.append((bytes.fromhex(lines[1].split()[-1]), bytes.fromhex(lines[2].split()[-1])))
    (alice, alice_pub), (bob, bob_pub) = keys
    assert public_of(alice) == alice_pub and public_of(bob) == bob_pub

    message = os.urandom(40).hex().encode() + b" \xff\n"
    sealed = bytes.fromhex(run(program, "encrypt", "-sender-priv", alice.hex(), "-recipient-pub",
                               bob_pub.hex(), "-msg", message).decode()[len("Ciphertext: "):])
    assert open_sealed(bob, alice_pub, sealed) == message

    sealed = seal(bob, alice_pub, os.urandom(32), os.urandom(24), message)
    opened = run(program, "decrypt", "-recipient-priv", alice.hex(), "-sender-pub", bob_pub.hex(),
                 "-ciphertext", sealed.hex())
    assert opened == b"Plaintext: " + message + b"\n"


def main():
    seals, failures = check_vectors(sys.argv[1])
    trade_with_program(sys.argv[2])
    print(f"independent implementation: {seals} seal and {failures} opening vectors agree, "
          "and messages trade with the program both ways")


if __name__ == "__main__":
    main()
