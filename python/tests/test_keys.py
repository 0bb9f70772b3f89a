"""Keys: made, read from the program's texts, written back, and kept out of
sight."""
import ctypes
import os
import pickle
from typing import Callable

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


@pytest.mark.parametrize("read", [PrivateKey.from_text, PublicKey.from_text])
@pytest.mark.parametrize("text, error, status", [
    ("", BadKeyError, -2),
    ("00" * 31, BadKeyError, -2),
    ("00" * 33, BadKeyError, -2),
    ("0" * 63, BadTextError, -1),
    ("0x" + "00" * 31, BadTextError, -1),
    ("00" * 31 + " 0", BadTextError, -1),
    ("g" + "0" * 63, BadTextError, -1),
    ("0" * 63 + "\u00e9", BadTextError, -1),
    (ALICE + "\nmore", BadTextError, -1),
])
def test_bad_key_texts(read: Callable[[str], object], text: str, error: type[quorvaline.Error],
                       status: int) -> None:
    with pytest.raises(error) as raised:
        read(text)
    assert raised.value.status == status
    assert str(raised.value) == {-1: "invalid hexadecimal text",
                                 -2: "a key or a nonce of the wrong size"}[status]


def test_a_public_key_text_is_the_key_alone() -> None:
    for text in [ALICE_PUBLIC + "\n", f"Public Key:  {ALICE_PUBLIC}",
                 f"Generated KeyPair:\nPrivate Key: {ALICE}\nPublic Key:  {ALICE_PUBLIC}\n"]:
        with pytest.raises(quorvaline.Error):
            PublicKey.from_text(text)


@pytest.mark.parametrize("kind", [PrivateKey, PublicKey])
def test_keys_from_bytes(kind: type) -> None:
    data = bytes(range(32))
    for given in (data, bytearray(data), memoryview(data)):
        assert bytes(kind(given)) == data
    for wrong in (b"", data[:31], data + b"\0"):
        with pytest.raises(BadKeyError) as raised:
            kind(wrong)
        assert raised.value.status == -2
    with pytest.raises(TypeError):
        kind(ALICE)


def test_a_private_key_shows_only_its_public_key() -> None:
    key = PrivateKey.from_text(ALICE)
    for shown in (str(key), repr(key), f"{key}", f"{key!r}", str([key])):
        assert ALICE not in shown.lower()
        assert ALICE_PUBLIC in shown
    with pytest.raises(TypeError):
        pickle.dumps(key)


def test_equality_and_hashing() -> None:
    key = PrivateKey.from_text(ALICE)
    assert key == PrivateKey.from_text(ALICE.upper()) and key != PrivateKey.generate()
    assert key != ALICE and key.public_key != ALICE_PUBLIC
    with pytest.raises(TypeError):
        hash(key)
    public = {key.public_key: "alice"}
    assert public[PublicKey.from_text(ALICE_PUBLIC)] == "alice"
    assert repr(key.public_key) == f"PublicKey.from_text('{ALICE_PUBLIC}')"


def test_errors_are_one_family() -> None:
    assert issubclass(quorvaline.AuthenticationError, quorvaline.Error)
    for kind in (BadKeyError, BadTextError):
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
