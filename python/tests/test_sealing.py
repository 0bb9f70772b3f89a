"""Sealing and opening, the sealed message's text, and every way a message
fails to open."""
from __future__ import annotations

from typing import Any, Callable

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


PRIVATE_ADVICE = (": read a key text with quorvaline.PrivateKey.from_text(text), or take 32 bytes "
                  "with quorvaline.PrivateKey(data)")
SEALED = quorvaline.encrypt(ALICE, BOB.public_key, b"m")
WRONG_TYPES: list[tuple[Callable[..., object], tuple[Any, ...], str]] = [
    (quorvaline.encrypt, (ALICE, BOB.public_key, "text"),
     "encrypt() argument 'message' must be bytes-like, not str: pass its bytes, message.encode() "
     "for its UTF-8"),
    (quorvaline.encrypt, (ALICE, BOB.public_key, 5), "encrypt() argument 'message' must be "
                                                     "bytes-like, not int"),
    (quorvaline.encrypt, (BOB.public_key, ALICE, b"m"),
     "encrypt() argument 'sender_private_key' must be a quorvaline.PrivateKey, not PublicKey: "
     "encrypt() takes a private key, then a public key"),
    (quorvaline.encrypt, (ALICE.to_text(), BOB.public_key, b"m"),
     "encrypt() argument 'sender_private_key' must be a quorvaline.PrivateKey, not str"
     + PRIVATE_ADVICE),
    (quorvaline.encrypt, (ALICE, bytes(BOB.public_key), b"m"),
     "encrypt() argument 'recipient_public_key' must be a quorvaline.PublicKey, not bytes: read a "
     "key text with quorvaline.PublicKey.from_text(text), or take 32 bytes with "
     "quorvaline.PublicKey(data)"),
    (quorvaline.decrypt, (BOB, ALICE.public_key, quorvaline.to_text(SEALED)),
     "decrypt() argument 'sealed' must be bytes-like, not str: read a sealed message's text with "
     "quorvaline.from_text(text)"),
    (quorvaline.decrypt, (BOB, ALICE, SEALED),
     "decrypt() argument 'sender_public_key' must be a quorvaline.PublicKey, not PrivateKey: "
     "decrypt() takes a private key, then a public key"),
    (quorvaline.decrypt, (None, ALICE.public_key, SEALED),
     "decrypt() argument 'recipient_private_key' must be a quorvaline.PrivateKey, not NoneType"),
    (quorvaline.to_text, ("00ff",), "to_text() argument 'sealed' must be bytes-like, not str: it is "
                                    "already a text"),
    (quorvaline.from_text, (5,), "from_text() takes a str or a bytes-like object, not int"),
    (PublicKey.from_text, (None,), "PublicKey.from_text() takes a str or a bytes-like object, not "
                                   "NoneType"),
]


@pytest.mark.parametrize("call, args, says", WRONG_TYPES)
def test_arguments_of_the_wrong_type_say_what_to_pass(call: Callable[..., object],
                                                      args: tuple[Any, ...], says: str) -> None:
    with pytest.raises(TypeError) as raised:
        call(*args)
    assert str(raised.value) == says


def test_messages_up_to_the_programs_limit() -> None:
    """The program seals and opens 64 MiB at most: the package refuses one
    byte more both ways, before any work, with the limit in the error."""
    assert quorvaline.MESSAGE_LIMIT == 64 << 20
    says = ("a message is at most 64 MiB (67108864 bytes), the most the quorvaline program seals "
            "and opens, not 67108865 bytes")
    message = bytearray(quorvaline.MESSAGE_LIMIT + 1)
    over: list[Callable[[], bytes]] = [lambda: quorvaline.encrypt(ALICE, BOB.public_key, message),
            lambda: quorvaline.decrypt(BOB, ALICE.public_key, message + bytes(72))]
    for attempt in over:
        with pytest.raises(quorvaline.MessageTooLongError) as raised:
            attempt()
        assert (raised.value.status, str(raised.value)) == (-10, says)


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
    all_zero = "shared secret would be all zero (low-order public key)"
    attempts: list[tuple[Callable[[], bytes], type[quorvaline.Error], str]] = [
        (lambda: quorvaline.encrypt(ALICE, LOW_ORDER, b"m"), BadKeyError, all_zero),
        (lambda: quorvaline.decrypt(BOB, LOW_ORDER, sealed), BadKeyError,
         all_zero + ": the sender's public key is of small order"),
        # Anyone can send a message whose one-time key is of small order: it
        # does not open, and no key the caller passed is at fault.
        (lambda: quorvaline.decrypt(BOB, ALICE.public_key, bytes(32) + sealed[32:]),
         AuthenticationError,
         all_zero + ": the message's one-time key is of small order, which no sender's seal gives"),
    ]
    for attempt, error, says in attempts:
        with pytest.raises(error) as raised:
            attempt()
        assert (raised.value.status, str(raised.value)) == (-5, says)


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
    bad_text = "invalid hexadecimal text: "
    for bad, says in [
        (text[:-1], bad_text + f"odd number of hex digits ({len(text) - 1})"),
        (f"ciphertext: {text}", bad_text + "invalid hex character 'i' at position 2"),
        (f"Ciphertext:{text}", bad_text + "invalid hex character 'i' at position 2"),
        (f"0x{text}", bad_text + "invalid hex character 'x' at position 2"),
        # Counted as the program counts: "Ciphertext: " left out.
        (f"Ciphertext: {text[:10]}g{text[11:]}", bad_text + "invalid hex character 'g' at position 11"),
    ]:
        with pytest.raises(BadTextError) as raised:
            quorvaline.from_text(bad)
        assert (raised.value.status, str(raised.value)) == (-1, says)


def texts_of(sealed: bytes) -> dict[str, tuple[bytes, str]]:
    """Every text of a sealed message, as bytes, and what it is."""
    digits = quorvaline.to_text(sealed)
    key_file = (f"Generated KeyPair:\nPrivate Key: {BOB.to_text()}\n"
                f"Public Key:  {BOB.public_key}\n")
    return {
        "encrypt's line": (f"Ciphertext: {digits}\n".encode(), "encrypt's line"),
        "its line, no newline": (f"Ciphertext: {digits}".encode(), "encrypt's line"),
        "its line, CRLF": (f"Ciphertext: {digits}\r\n".encode(), "encrypt's line"),
        "its digits": (digits.encode(), "a text of hexadecimal digits"),
        "its digits upper": (digits.upper().encode() + b"\n", "a text of hexadecimal digits"),
        "its digits wrapped": (f"{digits[:20]}\n{digits[20:]}".encode(), "a text of hexadecimal digits"),
        "a key text": (BOB.to_text().encode(), "a text of hexadecimal digits"),
        "keygen's output": (key_file.encode(), "keygen's output"),
        "a few digits": (b"00ff", "a text of hexadecimal digits"),
    }


@pytest.mark.parametrize("name", texts_of(b"").keys())
@pytest.mark.parametrize("kind", [bytes, bytearray, memoryview])
def test_a_text_given_as_bytes_is_no_false_alarm(name: str, kind: Callable[[bytes], Any]) -> None:
    """The program's texts, given to decrypt as bytes, are refused as texts
    naming from_text, never taken for a tampered message; read with
    from_text, those of the message open."""
    sealed = quorvaline.encrypt(ALICE, BOB.public_key, b"see you at noon")
    given, _ = texts_of(sealed)[name]
    with pytest.raises(BadTextError) as raised:
        quorvaline.decrypt(BOB, ALICE.public_key, kind(given))
    assert (raised.value.status, str(raised.value)) == (
        -1, "the sealed message given is a text given as bytes: read it with "
            "quorvaline.from_text(sealed) and pass the bytes it gives")
    assert BOB.to_text() not in str(raised.value)
    if name.startswith("its"):
        assert quorvaline.decrypt(BOB, ALICE.public_key, quorvaline.from_text(given)) == b"see you at noon"


def test_bytes_that_hold_no_text_fail_as_altered() -> None:
    """Only the program's texts are taken for texts: other bytes that do not
    open are an altered message still."""
    sealed = bytearray(quorvaline.encrypt(ALICE, BOB.public_key, b"m"))
    sealed[32] ^= 1  # altered after the one-time key
    with pytest.raises(AuthenticationError):
        quorvaline.decrypt(BOB, ALICE.public_key, bytes(sealed))
    for garbage in (b"\x01" * 100, b"\xff" * 100, b"Ciphertext:" + bytes(100), b"g" + b"0" * 99,
                    b"0" * 31 + b"\x01" * 69):
        with pytest.raises(AuthenticationError):
            quorvaline.decrypt(BOB, ALICE.public_key, garbage)
