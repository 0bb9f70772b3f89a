"""The committed vectors of the sealed-message format, through the package."""
from __future__ import annotations

import json
from typing import Any

import pytest

import quorvaline
from conftest import SOURCE
from quorvaline import AuthenticationError, BadKeyError, PrivateKey, PublicKey

VECTORS: dict[str, Any] = json.loads((SOURCE / "testdata" / "vectors.json").read_text())
# Opening, ss1 is the message's one-time key's, a message that does not
# open, and ss2 the sender's key the caller passed; sealing, ss1 is the
# recipient's key the caller passed.
ERRORS: dict[str, tuple[type[quorvaline.Error], int]] = {
    "message too short": (AuthenticationError, -3), "authentication": (AuthenticationError, -4),
    "ecdh ss1": (AuthenticationError, -5), "ecdh ss2": (BadKeyError, -5)}
SEALING_ERRORS: dict[str, tuple[type[quorvaline.Error], int]] = {"ecdh ss1": (BadKeyError, -5)}


def comment(vector: dict[str, str]) -> str:
    return vector["comment"]


def sender_public(vector: dict[str, str]) -> PublicKey:
    if "sender_public" in vector:
        return PublicKey.from_text(vector["sender_public"])
    return PrivateKey.from_text(vector["sender_private"]).public_key


@pytest.mark.parametrize("vector", VECTORS["seal"] + VECTORS["equivalent"],
                         ids=comment)
def test_sealed_vectors_open(vector: dict[str, str]) -> None:
    if "ephemeral_private" in vector:
        one_time = PrivateKey.from_text(vector["ephemeral_private"]).public_key
        assert one_time.to_text() == vector["ephemeral_public"]
    recipient = PrivateKey.from_text(vector["recipient_private"])
    sealed = quorvaline.from_text(vector["sealed"])
    assert quorvaline.to_text(sealed) == vector["sealed"]
    assert quorvaline.decrypt(recipient, sender_public(vector), sealed).hex() == vector["plaintext"]


def refuse(vector: dict[str, str]) -> bytes:
    """Opens the vector's sealed message, or seals its plaintext."""
    if "sealed" in vector:
        return quorvaline.decrypt(PrivateKey.from_text(vector["recipient_private"]),
                                  PublicKey.from_text(vector["sender_public"]),
                                  quorvaline.from_text(vector["sealed"]))
    return quorvaline.encrypt(PrivateKey.from_text(vector["sender_private"]),
                              PublicKey.from_text(vector["recipient_public"]),
                              bytes.fromhex(vector["plaintext"]))


@pytest.mark.parametrize("vector", VECTORS["open_failures"] + VECTORS["seal_failures"], ids=comment)
def test_failure_vectors(vector: dict[str, str]) -> None:
    errors = ERRORS if "sealed" in vector else SEALING_ERRORS
    error, status = errors[vector["error"]]
    with pytest.raises(error) as raised:
        refuse(vector)
    assert raised.value.status == status
