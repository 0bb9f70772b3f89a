"""The C interface from Python, with nothing but the standard library's
ctypes: checks every vector of testdata/vectors.json through
libquorvaline.so.1 and trades fresh messages with the program both ways.

usage: python3 vectors.py LIBQUORVALINE_SO VECTORS_JSON PROGRAM
"""
import ctypes
import json
import subprocess
import sys

QV_OK = 0
STATUS = {"message too short": -3, "authentication": -4, "ecdh ss1": -5, "ecdh ss2": -5}
OVERHEAD = 72

lib = ctypes.CDLL(sys.argv[1])
size_t = ctypes.c_size_t
lib.qv_keygen.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
lib.qv_public_key.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
lib.qv_seal.argtypes = [ctypes.c_char_p, size_t, ctypes.POINTER(size_t), ctypes.c_char_p,
                        ctypes.c_char_p, ctypes.c_char_p, size_t]
lib.qv_open.argtypes = lib.qv_seal.argtypes
lib.qv_status_text.restype = ctypes.c_char_p
lib.qv_version.restype = ctypes.c_char_p


def public_key(private):
    out = ctypes.create_string_buffer(32)
    assert lib.qv_public_key(out, private) == QV_OK
    return out.raw


def seal(sender_private, recipient_public, plaintext):
    out = ctypes.create_string_buffer(len(plaintext) + OVERHEAD)
    length = size_t(1)
    status = lib.qv_seal(out, len(out), ctypes.byref(length), sender_private, recipient_public,
                         plaintext, len(plaintext))
    return status, out.raw[:length.value]


def open_sealed(recipient_private, sender_public, sealed):
    out = ctypes.create_string_buffer(max(len(sealed) - OVERHEAD, 0) or 1)
    out.raw = b"\xaa" * len(out)  # so that a failure must clear what it held
    length = size_t(1)
    status = lib.qv_open(out, len(out), ctypes.byref(length), recipient_private, sender_public,
                         sealed, len(sealed))
    if status != QV_OK:
        assert length.value == 0, "a failed open gave a length"
        assert b"\xaa" not in out.raw[:max(len(sealed) - OVERHEAD, 0)], "a failed open left bytes"
    return status, out.raw[:length.value]


def check_vectors(path):
    with open(path) as f:
        vectors = json.load(f)
    count = 0
    for v in vectors["seal"] + vectors["equivalent"]:
        h = {k: bytes.fromhex(v[k]) for k in v if k != "comment"}
        sender_public = h.get("sender_public") or public_key(h["sender_private"])
        if "ephemeral_private" in h:
            assert public_key(h["ephemeral_private"]) == h["ephemeral_public"], v["comment"]
        status, plaintext = open_sealed(h["recipient_private"], sender_public, h["sealed"])
        assert (status, plaintext) == (QV_OK, h["plaintext"]), (v["comment"], status)
        count += 1
    for v in vectors["open_failures"]:
        h = {k: bytes.fromhex(v[k]) for k in v if k not in ("comment", "error")}
        status, _ = open_sealed(h["recipient_private"], h["sender_public"], h["sealed"])
        assert status == STATUS[v["error"]], (v["comment"], status)
        count += 1
    for v in vectors["seal_failures"]:
        h = {k: bytes.fromhex(v[k]) for k in v if k not in ("comment", "error")}
        status, sealed = seal(h["sender_private"], h["recipient_public"], h["plaintext"])
        assert status == STATUS[v["error"]] and sealed == b"", (v["comment"], status)
        count += 1
    return count


def trade_with_program(program):
    lines = subprocess.run([program, "keygen"], capture_output=True, check=True).stdout.split(b"\n")
    theirs = bytes.fromhex(lines[1].split()[-1].decode())
    their_public = bytes.fromhex(lines[2].split()[-1].decode())
    ours = ctypes.create_string_buffer(32)
    our_public = ctypes.create_string_buffer(32)
    assert lib.qv_keygen(ours, our_public) == QV_OK
    assert public_key(theirs) == their_public

    status, sealed = seal(ours.raw, their_public, b"from ctypes")
    assert status == QV_OK
    opened = subprocess.run([program, "decrypt", "-recipient-priv", "-", "-sender-pub",
                             our_public.raw.hex(), "-ciphertext", sealed.hex()],
                            input=theirs.hex().encode(), capture_output=True, check=True)
    assert opened.stdout == b"Plaintext: from ctypes\n", opened.stdout

    sealed = subprocess.run([program, "encrypt", "-sender-priv", "-", "-recipient-pub",
                             our_public.raw.hex(), "-msg", "from the program"],
                            input=theirs.hex().encode(), capture_output=True, check=True).stdout
    sealed = bytes.fromhex(sealed.decode().removeprefix("Ciphertext: ").strip())
    assert open_sealed(ours.raw, their_public, sealed) == (QV_OK, b"from the program")


def main():
    count = check_vectors(sys.argv[2])
    trade_with_program(sys.argv[3])
    print(f"ctypes: libquorvaline {lib.qv_version().decode()} agrees with all {count} vectors and "
          "trades messages with the program both ways")


if __name__ == "__main__":
    main()
