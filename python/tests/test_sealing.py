"""Sealing and opening, the sealed message's text, and every way a message
fails to open."""
from typing import Callable

import pytest

import quorvaline
from quorvaline import AuthenticationError, BadKeyError, BadTextError, PrivateKey, PublicKey

ALICE, BOB = PrivateKey.generate(), PrivateKey.generate()
LOW_ORDER = PublicKey(bytes(32))


@pytest.mark.parametrize("message", [b"", b"x", bytes(range(256)) * 4, b"\0" * 4096])
def test_sealed_messages_open(message: bytes) -> None:
    sealed = quorvaline.encrypt(ALICE, BOB.public_key, message)
    assert len(sealed) == len(message) + quorvaline.SEAL_OVERHEAD
    assert quorvaline.decrypt(BOB, ALICE.public_key, sealed) == message


def test_any_bytes_like_message_and_sealed_message() -> None:
    sealed = quorvaline.encrypt(ALICE, BOB.public_key, bytearray(b"abc"))
    for given in (bytearray(sealed), memoryview(sealed)):
        assert quorvaline.decrypt(BOB, ALICE.public_key, given) == b"abc"
    assert quorvaline.decrypt(recipient_private_key=BOB, sender_public_key=ALICE.public_key,
                              sealed=quorvaline.encrypt(sender_private_key=ALICE,
                                                        recipient_public_key=BOB.public_key,
                                                        message=memoryview(b"kw"))) == b"kw"
    with pytest.raises(TypeError):
        quorvaline.encrypt(ALICE, BOB.public_key, "text is not bytes")  # type: ignore[arg-type]
    with pytest.raises(TypeError):
        quorvaline.encrypt(BOB.public_key, ALICE, b"roles swapped")  # type: ignore[arg-type]


def test_each_seal_is_new() -> None:
    first, second = (quorvaline.encrypt(ALICE, BOB.public_key, b"same") for _ in range(2))
    assert first[:32] != second[:32] and first[32:56] != second[32:56]


def altered(sealed: bytes, index: int, mask: int = 1) -> bytes:
    return sealed[:index] + bytes([sealed[index] ^ mask]) + sealed[index + 1:]


def test_only_the_right_keys_and_bytes_open() -> None:
    sealed = quorvaline.encrypt(ALICE, BOB.public_key, b"see you at noon")
    stranger = PrivateKey.generate()
    refused = [
        (BOB, stranger.public_key, sealed),  # another sender
        (stranger, ALICE.public_key, sealed),  # another recipient
        (ALICE, BOB.public_key, sealed),  # the roles swapped
        (BOB, ALICE.public_key, sealed + b"\0"),
        (BOB, ALICE.public_key, sealed[:-1]),
        (BOB, ALICE.public_key, sealed[:71]),
        (BOB, ALICE.public_key, sealed[:56]),
    ] + [(BOB, ALICE.public_key, altered(sealed, i)) for i in list(range(0, 31)) + [32, 55, 56, -1]]
    for recipient, sender, candidate in refused:
        with pytest.raises(AuthenticationError) as raised:
            quorvaline.decrypt(recipient, sender, candidate)
        assert raised.value.status == -4
        assert str(raised.value).startswith("message could not be authenticated")
    # X25519 ignores the top bit of the one-time key's last byte.
    assert quorvaline.decrypt(BOB, ALICE.public_key, altered(sealed, 31, 0x80)) == b"see you at noon"


def test_shorter_than_the_header() -> None:
    for length in (0, 1, 55):
        with pytest.raises(AuthenticationError) as raised:
            quorvaline.decrypt(BOB, ALICE.public_key, bytes(length))
        assert (raised.value.status, str(raised.value)) == (-3, "message too short")


def test_low_order_keys() -> None:
    sealed = quorvaline.encrypt(ALICE, BOB.public_key, b"m")
    attempts: list[Callable[[], bytes]] = [
        lambda: quorvaline.encrypt(ALICE, LOW_ORDER, b"m"),
        lambda: quorvaline.decrypt(BOB, LOW_ORDER, sealed),
        lambda: quorvaline.decrypt(BOB, ALICE.public_key, bytes(32) + sealed[32:]),
    ]
    for attempt in attempts:
        with pytest.raises(BadKeyError) as raised:
            attempt()
        assert raised.value.status == -5
        assert str(raised.value) == "shared secret would be all zero (low-order public key)"


def test_sealed_texts() -> None:
    sealed = quorvaline.encrypt(ALICE, BOB.public_key, b"\x00\xff text")
    text = quorvaline.to_text(sealed)
    assert text == sealed.hex()
    lines: list[str | bytes] = [text, text.upper(), f"Ciphertext: {text}", f"Ciphertext: {text}\n",
                                f"Ciphertext: {text}\r\n", f"{text}\n", text.encode(),
                                f"Ciphertext: {text}\n".encode(), f" {text}", f"{text}\n\n",
                                f"Ciphertext: {text[:64]}\n{text[64:]}\n"]
    for line in lines:
        assert quorvaline.from_text(line) == sealed
    assert quorvaline.to_text(b"") == "" and quorvaline.from_text("") == b""
    for bad in (text[:-1], f"ciphertext: {text}", f"{text}\n0", f"Ciphertext:{text}",
                f"0x{text}", text[:10] + "g" + text[11:]):
        with pytest.raises(BadTextError) as raised:
            quorvaline.from_text(bad)
        assert (raised.value.status, str(raised.value)) == (-1, "invalid hexadecimal text")
