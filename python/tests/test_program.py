"""Messages between the package and the quorvaline program, both ways, with
keygen's files and encrypt's lines read as the program wrote them."""
from __future__ import annotations

import os
import subprocess

import pytest

import quorvaline
from conftest import Run
from quorvaline import PrivateKey, PublicKey

LIMIT = 64 << 20  # the longest message the program reads

SIZES = {"one byte": 1, "binary": 256, "1 MiB": 1 << 20, "64 MiB, the program's limit": LIMIT}


def message_of(size: int) -> bytes:
    # Every byte value, newlines, CR, NUL and bytes that are not UTF-8 among them.
    return (bytes(range(256)) * (size // 256 + 1))[:size] if size <= 4096 else os.urandom(size)


def public_line(key_file: bytes) -> str:
    return key_file.split(b"Public Key:  ")[1].split(b"\n")[0].decode()


@pytest.fixture(scope="module")
def their_file(run: Run) -> bytes:
    return run("keygen")


def test_keygen_files_read_as_they_are(run: Run) -> None:
    key_file = run("keygen")
    key = PrivateKey.from_text(key_file)
    assert key.public_key == PublicKey.from_text(public_line(key_file))
    assert key_file == (f"Generated KeyPair:\nPrivate Key: {key.to_text()}\n"
                        f"Public Key:  {key.public_key}\n").encode()


@pytest.mark.parametrize("size", SIZES.values(), ids=SIZES.keys())
def test_the_program_opens_what_the_package_seals(run: Run, their_file: bytes, size: int) -> None:
    ours, message = PrivateKey.generate(), message_of(size)
    sealed = quorvaline.encrypt(ours, PublicKey.from_text(public_line(their_file)), message)
    line = f"Ciphertext: {quorvaline.to_text(sealed)}\n".encode()
    opened = run("decrypt", "-recipient-priv", "-", "-sender-pub", str(ours.public_key),
                 "-ciphertext", "-", stdin=their_file + line)
    assert opened == b"Plaintext: " + message + b"\n"


def test_the_program_opens_an_empty_message(run: Run, their_file: bytes) -> None:
    ours = PrivateKey.generate()
    sealed = quorvaline.encrypt(ours, PublicKey.from_text(public_line(their_file)), b"")
    opened = run("decrypt", "-recipient-priv", "-", "-sender-pub", str(ours.public_key),
                 "-ciphertext", quorvaline.to_text(sealed), stdin=their_file)
    assert opened == b"Plaintext: \n"


@pytest.mark.parametrize("size", SIZES.values(), ids=SIZES.keys())
def test_the_package_opens_what_the_program_seals(run: Run, their_file: bytes, size: int) -> None:
    ours, message = PrivateKey.generate(), message_of(size)
    line = run("encrypt", "-sender-priv", "-", "-recipient-pub", str(ours.public_key), "-msg", "-",
               stdin=their_file + message)
    assert line.startswith(b"Ciphertext: ") and line.endswith(b"\n")
    sealed = quorvaline.from_text(line)
    assert line == f"{quorvaline.SEALED_TEXT_PREFIX}{quorvaline.to_text(sealed)}\n".encode()
    assert len(sealed) == size + quorvaline.SEAL_OVERHEAD
    their_public = PrivateKey.from_text(their_file).public_key
    assert quorvaline.decrypt(ours, their_public, sealed) == message


def test_past_the_programs_limit(program: str, their_file: bytes) -> None:
    """The program and the package refuse a message of 64 MiB and a byte."""
    ours = PrivateKey.generate()
    message = message_of(LIMIT + 1)
    refused = subprocess.run([program, "encrypt", "-sender-priv", "-", "-recipient-pub",
                              str(ours.public_key), "-msg", "-"], input=their_file + message,
                             capture_output=True)
    assert refused.returncode == 1 and refused.stdout == b""
    with pytest.raises(quorvaline.MessageTooLongError, match=f"at most 64 MiB [(]{LIMIT} bytes[)]"):
        quorvaline.encrypt(ours, PublicKey.from_text(public_line(their_file)), message)


def test_the_programs_line_as_bytes_is_no_false_alarm(run: Run, their_file: bytes) -> None:
    ours = PrivateKey.generate()
    line = run("encrypt", "-sender-priv", "-", "-recipient-pub", str(ours.public_key), "-msg", "hi",
               stdin=their_file)
    their_public = PrivateKey.from_text(their_file).public_key
    with pytest.raises(quorvaline.BadTextError, match="is a text given as bytes"):
        quorvaline.decrypt(ours, their_public, line)
    assert quorvaline.decrypt(ours, their_public, quorvaline.from_text(line)) == b"hi"
