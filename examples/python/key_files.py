"""Alice's side of a conversation with the quorvaline program, from Python
with nothing but ctypes: she reads her key file, as keygen wrote it, and
the sealed line encrypt wrote to her, through the library's text calls, opens
it, and seals her answer, which the program opens.

usage: python3 key_files.py LIBQUORVALINE_SO PROGRAM
"""
import ctypes
import subprocess
import sys

QV_OK = 0
OVERHEAD = 72
lib = ctypes.CDLL(sys.argv[1])
program = sys.argv[2]
size_t, char_p, size_p = ctypes.c_size_t, ctypes.c_char_p, ctypes.POINTER(ctypes.c_size_t)
lib.qv_private_key_from_text.argtypes = [char_p, char_p, size_t]
lib.qv_sealed_from_text.argtypes = [char_p, size_t, size_p, char_p, size_t]
lib.qv_from_hex.argtypes = [char_p, size_t, size_p, char_p, size_t]
lib.qv_to_hex.argtypes = [char_p, size_t, char_p, size_t]
lib.qv_public_key.argtypes = [char_p, char_p]
lib.qv_seal.argtypes = [char_p, size_t, size_p, char_p, char_p, char_p, size_t]
lib.qv_open.argtypes = lib.qv_seal.argtypes
for function in (lib.qv_private_key_from_text, lib.qv_sealed_from_text, lib.qv_from_hex,
                 lib.qv_to_hex, lib.qv_public_key, lib.qv_seal, lib.qv_open):
    function.restype = ctypes.c_int
lib.qv_status_text.argtypes = [ctypes.c_int]
lib.qv_status_text.restype = char_p


def check(status):
    if status != QV_OK:
        raise RuntimeError(lib.qv_status_text(status).decode())


def run(*args, stdin=b""):
    return subprocess.run([program, *args], input=stdin, capture_output=True, check=True).stdout


def private_key_of(key_file):
    key = ctypes.create_string_buffer(32)
    check(lib.qv_private_key_from_text(key, key_file, len(key_file)))
    return key.raw


def public_key_of(text):
    key, length = ctypes.create_string_buffer(32), size_t()
    check(lib.qv_from_hex(key, len(key), ctypes.byref(length), text, len(text)))
    return key.raw


def hex_of(data):
    text = ctypes.create_string_buffer(2 * len(data) + 1)
    check(lib.qv_to_hex(text, len(text), data, len(data)))
    return text.value.decode()


alice_file = run("keygen")  # as Alice keeps it: quorvaline keygen > alice.key
bob_file = run("keygen")
alice_private = private_key_of(alice_file)
alice_public = ctypes.create_string_buffer(32)
check(lib.qv_public_key(alice_public, alice_private))
bob_public_text = bob_file.split(b"Public Key:  ")[1].strip()

# Bob writes to Alice with the program; she reads his line as it came.
line = run("encrypt", "-sender-priv", "-", "-recipient-pub", hex_of(alice_public.raw), "-msg", "-",
           stdin=bob_file + b"see you at noon")
sealed, length = ctypes.create_string_buffer(len(line) // 2), size_t()
check(lib.qv_sealed_from_text(sealed, len(sealed), ctypes.byref(length), line, len(line)))
plaintext, opened = ctypes.create_string_buffer(length.value - OVERHEAD), size_t()
check(lib.qv_open(plaintext, len(plaintext), ctypes.byref(opened), alice_private,
                  public_key_of(bob_public_text), sealed, length.value))
print("Alice read:", plaintext.raw[:opened.value].decode())

# Her answer, sealed in place in one buffer, opened by the program.
answer = b"noon it is"
buffer, sealed_length = ctypes.create_string_buffer(OVERHEAD + len(answer)), size_t()
in_place = ctypes.cast(ctypes.addressof(buffer) + 56, char_p)
ctypes.memmove(in_place, answer, len(answer))
check(lib.qv_seal(buffer, len(buffer), ctypes.byref(sealed_length), alice_private,
                  public_key_of(bob_public_text), in_place, len(answer)))
reply = "Ciphertext: " + hex_of(buffer.raw[:sealed_length.value]) + "\n"
print("Bob read:", run("decrypt", "-recipient-priv", "-", "-sender-pub", hex_of(alice_public.raw),
                       "-ciphertext", "-", stdin=bob_file + reply.encode()).decode(), end="")
