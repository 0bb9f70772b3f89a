"""Keys: made, read from the program's texts, written back, and kept out of
sight."""
from __future__ import annotations

import copy
import ctypes
import os
import pickle
from typing import Any, Callable

import pytest

import quorvaline
from quorvaline import BadKeyError, BadTextError, PrivateKey, PublicKey

# RFC 7748, section 6.1: Alice's private key and its public key.
ALICE = "77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a"
ALICE_PUBLIC = "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a"


def test_generated_keys_are_new_and_consistent() -> None:
    first, second = PrivateKey.generate(), PrivateKey.generate()
    assert bytes(first) != bytes(second)
    assert first.public_key == PrivateKey(bytes(first)).public_key
    assert len(bytes(first)) == len(bytes(first.public_key)) == quorvaline.KEY_BYTES


def test_key_texts_read_and_write() -> None:
    key = PrivateKey.from_text(ALICE)
    assert key.to_text() == ALICE
    assert bytes(key) == bytes.fromhex(ALICE)
    assert str(key.public_key) == key.public_key.to_text() == ALICE_PUBLIC
    assert PublicKey.from_text(ALICE_PUBLIC.upper()) == key.public_key
    assert PrivateKey.from_text(ALICE.upper().encode()).to_text() == ALICE
    # The stored bytes are not clamped.
    unclamped = "ff" * 32
    assert PrivateKey.from_text(unclamped).to_text() == unclamped


@pytest.mark.parametrize("text", [
    ALICE + "\n",
    ALICE + "\r\n",
    ALICE + " \t\n\n",
    f"Generated KeyPair:\nPrivate Key: {ALICE}\nPublic Key:  {ALICE_PUBLIC}\n",
    f"Generated KeyPair:\nPrivate Key: {ALICE}\nPublic Key:  {ALICE_PUBLIC}\n\n",
    f"Generated KeyPair:\r\nPrivate Key: {ALICE}\r\nPublic Key:  {ALICE_PUBLIC}\r\n",
])
def test_private_key_reads_the_programs_texts(text: str) -> None:
    assert PrivateKey.from_text(text).to_text() == ALICE
    assert PrivateKey.from_text(text.encode()).public_key.to_text() == ALICE_PUBLIC


@pytest.mark.parametrize("mark, codec", [
    (b"\xff\xfe", "utf-16-le"),  # Windows PowerShell 5.1's > and Out-File, Notepad's "Unicode"
    (b"\xfe\xff", "utf-16-be"),  # Notepad's "Unicode big endian"
    (b"\xef\xbb\xbf", "utf-8"),  # Notepad's "UTF-8 with BOM"
])
def test_texts_read_as_windows_saves_them(mark: bytes, codec: str) -> None:
    block = f"Generated KeyPair:\r\nPrivate Key: {ALICE}\r\nPublic Key:  {ALICE_PUBLIC}\r\n"
    assert PrivateKey.from_text(mark + block.encode(codec)).to_text() == ALICE
    assert quorvaline.from_text(mark + "Ciphertext: 00ff\r\n".encode(codec)) == b"\x00\xff"
    # A file read as UTF-8 text keeps its BOM first, as U+FEFF.
    assert PrivateKey.from_text("\ufeff" + block).to_text() == ALICE
    with pytest.raises(BadTextError):
        PrivateKey.from_text(block.encode("utf-16-le"))  # UTF-16 without its BOM


WRONG_SIZE = "a key or a nonce of the wrong size: "
BAD_TEXT = "invalid hexadecimal text: "
NOT_ASCII = "; this is not a key text: it holds characters that are not ASCII"


def size(kind: str, digits: int) -> str:
    return WRONG_SIZE + f"{kind} must be 64 hexadecimal digits (32 bytes), got {digits}"


@pytest.mark.parametrize("text, error, public_says, private_says", [
    ("", BadKeyError, size("public key", 0), size("private key", 0)),
    ("00" * 31, BadKeyError, size("public key", 62), size("private key", 62)),
    ("00" * 33, BadKeyError, size("public key", 66), size("private key", 66)),
    ("0" * 63, BadKeyError, BAD_TEXT + "odd number of hex digits (63)",
     BAD_TEXT + "odd number of hex digits (63)"),
    ("0x" + "00" * 31, BadTextError, BAD_TEXT + "invalid hex character 'x' at position 2",
     BAD_TEXT + "invalid hex character at position 2"),
    ("00" * 31 + " 0", BadTextError, BAD_TEXT + "invalid hex character ' ' at position 63",
     BAD_TEXT + "invalid hex character at position 63"),
    ("0" * 10 + "g" + "0" * 53, BadTextError, BAD_TEXT + "invalid hex character 'g' at position 11",
     BAD_TEXT + "invalid hex character at position 11"),
    ("0" * 40 + "\u00e9" + "0" * 23, BadTextError,
     BAD_TEXT + "invalid hex character '\\xc3' at position 41" + NOT_ASCII,
     BAD_TEXT + "invalid hex character at position 41" + NOT_ASCII),
    ("\u00e9" * 3 + "g" + "0" * 60, BadTextError,
     BAD_TEXT + "invalid hex character '\\xc3' at position 1" + NOT_ASCII,
     BAD_TEXT + "invalid hex character at position 1" + NOT_ASCII),
    ("\x1b[2J" + "0" * 60, BadTextError, BAD_TEXT + "invalid hex character '\\x1b' at position 1",
     BAD_TEXT + "invalid hex character at position 1"),
    (ALICE + "\nmore", BadTextError, BAD_TEXT + "invalid hex character '\\n' at position 65",
     BAD_TEXT + "invalid hex character at position 65"),
])
def test_bad_key_texts(text: str, error: type[quorvaline.Error], public_says: str,
                       private_says: str) -> None:
    """Each error says what is wrong, and where, in the program's words: a
    private key's names no character of it. Any wrong number of digits is
    BadKeyError."""
    for read, says in ((PublicKey.from_text, public_says), (PrivateKey.from_text, private_says)):
        with pytest.raises(error) as raised:
            read(text)
        status = -2 if says.startswith(WRONG_SIZE) else -1
        assert (raised.value.status, str(raised.value)) == (status, says)
        with pytest.raises(error):
            read(text.encode())


def test_positions_in_bytes_count_bytes() -> None:
    text = "\u00e9".encode() + b"0" * 62
    with pytest.raises(BadTextError, match=r"'\\xc3' at position 1;"):
        PublicKey.from_text(text)
    with pytest.raises(BadTextError, match=r"character at position 3;"):
        PrivateKey.from_text(b"00\xff" + b"0" * 61)


def test_a_public_key_reads_from_its_file() -> None:
    """As a file holds it: its line break, keygen's third line, keygen's
    whole block, each saved as Windows saves it."""
    for text in [ALICE_PUBLIC + "\n", f"Public Key:  {ALICE_PUBLIC}",
                 f"Generated KeyPair:\r\nPrivate Key: {ALICE}\r\nPublic Key:  {ALICE_PUBLIC}\r\n"]:
        forms: list[str | bytes] = [text, text.encode(), b"\xff\xfe" + text.encode("utf-16-le")]
        for given in forms:
            assert PublicKey.from_text(given).to_text() == ALICE_PUBLIC


KEY_FILE = f"Generated KeyPair:\nPrivate Key: {ALICE}\nPublic Key:  {ALICE_PUBLIC}\n"


@pytest.mark.parametrize("kind", [PrivateKey, PublicKey])
def test_keys_from_bytes(kind: Any) -> None:
    data = bytes(range(32))
    for given in (data, bytearray(data), memoryview(data), b"0" * 32):
        assert bytes(kind(given)) == bytes(given)
    name = kind.__name__
    for wrong in (b"", data[:31], data + b"\0", b"\xff" + b"0" * 40):
        with pytest.raises(BadKeyError) as raised:
            kind(wrong)
        assert (raised.value.status, str(raised.value)) == (
            -2, f"a key or a nonce of the wrong size: {name}() takes 32 bytes, not {len(wrong)}")


@pytest.mark.parametrize("kind", [PrivateKey, PublicKey])
@pytest.mark.parametrize("text", [
    ALICE.encode(), ALICE.upper().encode() + b"\r\n", b"0", KEY_FILE.encode(), b"Ciphertext: 00ff",
    b"\xff\xfe" + ALICE.encode("utf-16-le"),
])
def test_a_key_text_given_as_bytes_is_named(kind: Any, text: bytes) -> None:
    with pytest.raises(BadKeyError) as raised:
        kind(text)
    assert str(raised.value).endswith(
        f"{kind.__name__}() takes 32 bytes, not {len(text)}; these are a text given as bytes: "
        f"read a key text with {kind.__name__}.from_text(text)")
    assert ALICE not in str(raised.value)


@pytest.mark.parametrize("kind", [PrivateKey, PublicKey])
@pytest.mark.parametrize("given, advice", [
    (ALICE, ": read a key text with {}.from_text(text)"),
    (32, ""),
    ([0] * 32, ""),
])
def test_keys_of_another_type_say_what_to_pass(kind: Any, given: object, advice: str) -> None:
    with pytest.raises(TypeError) as raised:
        kind(given)
    assert str(raised.value) == (f"{kind.__name__}() takes the key's 32 bytes as a bytes-like "
                                 f"object, not {type(given).__name__}" + advice.format(kind.__name__))


def test_a_private_key_shows_only_its_public_key() -> None:
    key = PrivateKey.from_text(ALICE)
    for shown in (str(key), repr(key), f"{key}", f"{key!r}", str([key])):
        assert ALICE not in shown.lower()
        assert ALICE_PUBLIC in shown


def pickled(protocol: int) -> Callable[[PrivateKey], object]:
    return lambda key: pickle.dumps(key, protocol)


REFUSALS: list[tuple[str, Callable[[PrivateKey], object]]] = [
    ("hash", hash),
    ("dictionary key", lambda key: {key: 1}),
    ("set", lambda key: {key}),
    *((f"pickle {protocol}", pickled(protocol)) for protocol in range(pickle.HIGHEST_PROTOCOL + 1)),
    ("copy", copy.copy),
    ("deepcopy", copy.deepcopy),
    ("deepcopy within", lambda key: copy.deepcopy({"key": key})),
]


@pytest.mark.parametrize("name, refused", REFUSALS, ids=[name for name, _ in REFUSALS])
def test_a_private_key_is_never_hashed_pickled_or_copied(
        name: str, refused: Callable[[PrivateKey], object]) -> None:
    with pytest.raises(TypeError) as raised:
        refused(PrivateKey.from_text(ALICE))
    shown = str(raised.value)
    assert shown.startswith("a PrivateKey is not hashable: " if name in ("hash", "dictionary key", "set")
                            else "a PrivateKey cannot be pickled or copied: "), shown
    assert "secret" in shown and ALICE not in shown


def test_public_keys_are_values() -> None:
    key = PublicKey.from_text(ALICE_PUBLIC)
    copies = [copy.copy(key), copy.deepcopy(key)] + [
        pickle.loads(pickle.dumps(key, protocol)) for protocol in range(pickle.HIGHEST_PROTOCOL + 1)]
    for other in copies:
        assert type(other) is PublicKey and other == key and hash(other) == hash(key)
        assert bytes(other) == bytes(key)
    assert {key: "alice"}[PublicKey(bytes.fromhex(ALICE_PUBLIC))] == "alice"
    assert key != PrivateKey.generate().public_key and key != ALICE_PUBLIC
    assert repr(key) == f"PublicKey.from_text('{ALICE_PUBLIC}')"


def test_private_keys_compare_by_value() -> None:
    key = PrivateKey.from_text(ALICE)
    assert key == PrivateKey.from_text(ALICE.upper()) and key != PrivateKey.generate()
    assert key != ALICE and key != key.public_key
    with pytest.raises(TypeError):
        assert key < PrivateKey.generate()  # type: ignore[operator]


def test_errors_are_one_family() -> None:
    assert issubclass(quorvaline.AuthenticationError, quorvaline.Error)
    for kind in (BadKeyError, BadTextError, quorvaline.MessageTooLongError):
        assert issubclass(kind, quorvaline.Error) and issubclass(kind, ValueError)
    assert not issubclass(quorvaline.AuthenticationError, ValueError)


def test_private_keys_wipe_their_bytes_when_destroyed() -> None:
    """A key's bytes follow the object's header. Freed, the memory stays the
    allocator's and readable (every other key made stays alive, so that the
    allocator keeps their pools), and must no longer hold them; a few blocks
    may be taken again at once by what the reading allocates."""
    secrets = [os.urandom(32) for _ in range(100)]
    keys, kept = [], []
    for secret in secrets:
        keys.append(PrivateKey(secret))
        kept.append(PrivateKey.generate())
    addresses = [id(key) + object.__basicsize__ for key in keys]
    assert [ctypes.string_at(a, 32) for a in addresses] == secrets  # the layout read here
    del keys
    left = [ctypes.string_at(a, 32) for a in addresses]
    assert not set(left) & set(secrets)
    assert len(kept) == 100


def test_what_python_users_pass_by_habit() -> None:
    """A slice of a memoryview with a step, and another library's key
    objects, are refused saying what to pass instead."""
    for call in (PrivateKey, PrivateKey.from_text, quorvaline.from_text):
        with pytest.raises(TypeError, match=r"\(not contiguous\): pass a contiguous copy, bytes\(data\)"):
            call(memoryview(b"00" * 64)[::2])

    class NaclKey:  # as PyNaCl's keys are: bytes(key) gives the 32 bytes
        def __bytes__(self) -> bytes:
            return bytes(32)

    class CryptographyKey:  # as cryptography's X25519 keys are
        def private_bytes_raw(self) -> bytes:
            return bytes(32)

    NaclKey.__module__, NaclKey.__qualname__ = "nacl.public", "PrivateKey"
    CryptographyKey.__module__ = "cryptography.hazmat.primitives.asymmetric.x25519"
    CryptographyKey.__qualname__ = "X25519PrivateKey"
    bob = PrivateKey.generate().public_key
    with pytest.raises(TypeError, match=r"not nacl\.public\.PrivateKey: pass quorvaline\.PrivateKey\(bytes\(key\)\)$"):
        quorvaline.encrypt(NaclKey(), bob, b"m")  # type: ignore[arg-type]
    with pytest.raises(TypeError, match=r"not cryptography\.hazmat\.primitives\.asymmetric\.x25519\."
                                        r"X25519PrivateKey: pass quorvaline\.PrivateKey\(key\.private_bytes_raw\(\)\)$"):
        quorvaline.encrypt(CryptographyKey(), bob, b"m")  # type: ignore[arg-type]
