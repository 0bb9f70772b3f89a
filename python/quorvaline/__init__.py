"""quorvaline: authenticated public-key encryption of short messages between
two people, with the engine of the quorvaline program inside.

A sender seals a message to a recipient's public key with the sender's private
key; it opens only with the recipient's private key and the sender's genuine
public key. Keys and sealed messages read and write as the program's texts,
so that they pass between this package and the program byte for byte::

    import quorvaline

    alice = quorvaline.PrivateKey.generate()
    bob = quorvaline.PrivateKey.generate()
    sealed = quorvaline.encrypt(alice, bob.public_key, b"see you at noon")
    line = quorvaline.SEALED_TEXT_PREFIX + quorvaline.to_text(sealed)  # as the program writes it
    opened = quorvaline.decrypt(bob, alice.public_key, quorvaline.from_text(line))

Every failure raises a subclass of Error, whose .status is the C interface's
status and whose message is its sentence: AuthenticationError for a message
that does not open, BadKeyError for a bad key, BadTextError for a bad text or
for a text given as bytes where the bytes it stands for are due, and
MessageTooLongError for a message longer than MESSAGE_LIMIT, the most the
program seals and opens (these three are ValueErrors as well). Each message
says what was given and what to pass instead.

What is wiped: the engine wipes every secret it derives, and a PrivateKey
wipes its own bytes when it is destroyed. What Python makes, it keeps until
it frees it, unwiped: a str or bytes a key was read from, bytes(key),
key.to_text(), the plaintext decrypt returns and the message given to encrypt.
"""

from ._quorvaline import (
    KEY_BYTES,
    MESSAGE_LIMIT,
    SEAL_OVERHEAD,
    SEALED_TEXT_PREFIX,
    AuthenticationError,
    BadKeyError,
    BadTextError,
    Error,
    MessageTooLongError,
    PrivateKey,
    PublicKey,
    __version__,
    decrypt,
    encrypt,
    from_text,
    to_text,
)

__all__ = [
    "KEY_BYTES",
    "MESSAGE_LIMIT",
    "SEAL_OVERHEAD",
    "SEALED_TEXT_PREFIX",
    "AuthenticationError",
    "BadKeyError",
    "BadTextError",
    "Error",
    "MessageTooLongError",
    "PrivateKey",
    "PublicKey",
    "__version__",
    "decrypt",
    "encrypt",
    "from_text",
    "to_text",
]
