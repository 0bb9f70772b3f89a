"""Alice's side of a conversation with the quorvaline program, from Python
with the quorvaline package: she reads her key file as keygen wrote it and
the line encrypt wrote to her, opens it, and seals her answer, which the
program opens.

usage: python3 key_files.py PROGRAM
"""
import subprocess
import sys

if len(sys.argv) != 2:
    sys.exit(__doc__.strip())

import quorvaline  # noqa: E402  (after the usage, which needs no package)

program = sys.argv[1]


def run(*args: str, stdin: bytes = b"") -> bytes:
    return subprocess.run([program, *args], input=stdin, capture_output=True, check=True).stdout


alice_file = run("keygen")  # as Alice keeps it: quorvaline keygen > alice.key
bob_file = run("keygen")
alice = quorvaline.PrivateKey.from_text(alice_file)
bob_public = quorvaline.PublicKey.from_text(bob_file.split(b"Public Key:  ")[1].strip())

# Bob writes to Alice with the program; she reads his line as it came.
line = run("encrypt", "-sender-priv", "-", "-recipient-pub", str(alice.public_key), "-msg", "-",
           stdin=bob_file + b"see you at noon")
try:
    message = quorvaline.decrypt(alice, bob_public, quorvaline.from_text(line))
except quorvaline.AuthenticationError:
    sys.exit("not from Bob, or altered on the way")
print("Alice read:", message.decode())

# Her answer, as the line encrypt would write, opened by the program.
sealed = quorvaline.encrypt(alice, bob_public, b"noon it is")
reply = f"{quorvaline.SEALED_TEXT_PREFIX}{quorvaline.to_text(sealed)}\n"
print("Bob read:", run("decrypt", "-recipient-priv", "-", "-sender-pub", str(alice.public_key),
                       "-ciphertext", "-", stdin=bob_file + reply.encode()).decode(), end="")
