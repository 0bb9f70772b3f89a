"""Sealing and opening release the GIL: threads seal and open at once, and
each gets its own right result."""
from __future__ import annotations

import threading
from concurrent.futures import ThreadPoolExecutor

import quorvaline
from quorvaline import PrivateKey


def test_threads_seal_and_open_at_once() -> None:
    alice, bob = PrivateKey.generate(), PrivateKey.generate()

    def trade(n: int) -> bool:
        message = n.to_bytes(4, "little") * (n % 97)
        sealed = quorvaline.encrypt(alice, bob.public_key, message)
        return quorvaline.decrypt(bob, alice.public_key, sealed) == message

    with ThreadPoolExecutor(8) as pool:
        assert all(pool.map(trade, range(400)))


def test_other_threads_run_while_a_message_is_sealed() -> None:
    """A bytearray cannot grow while its buffer is lent to a call. With the
    GIL held for the whole call, no other thread could ever see it lent;
    released, this thread sees it while the other seals."""
    alice = PrivateKey.generate()
    message = bytearray(16 << 20)
    sealer = threading.Thread(
        target=lambda: [quorvaline.encrypt(alice, alice.public_key, message) for _ in range(20)])
    seen_lent = False
    sealer.start()
    while sealer.is_alive() and not seen_lent:
        try:
            message.append(0)
            message.pop()
        except BufferError:
            seen_lent = True
    sealer.join()
    assert seen_lent
