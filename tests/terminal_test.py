"""The program at a terminal, through a pseudo-terminal: a private key read
from standard input is prompted for, not echoed, and the terminal is put back
as it was, Ctrl-C included; plaintext written to a terminal has the bytes a
terminal would act on escaped, and is written exactly to a pipe.

usage: terminal_test.py PROGRAM
"""
import fcntl
import os
import pty
import select
import signal
import subprocess
import sys
import termios
import time

PROGRAM = sys.argv[1]
ALICE_PRIV = "77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a"
ALICE_PUB = "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a"
BOB_PRIV = "5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb"
BOB_PUB = "de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f"
NOTE = (b"Note: bytes of the plaintext that a terminal would act on are shown as \\xHH; "
        b"redirect standard output to get them exactly\n")

failures = []


def expect(condition, what):
    if not condition:
        failures.append(what)
        print(f"FAIL: {what}")


def run_with_terminal_input(args, steps):
    """Runs the program with a pseudo-terminal as standard input and
    controlling terminal; `steps` is a list of (text to wait for on standard
    error, bytes to type). Gives the status, standard output, standard error,
    what the terminal echoed, and the terminal's settings before, while
    waiting and after."""
    master, slave = pty.openpty()
    before = termios.tcgetattr(slave)

    def take_terminal():
        os.setsid()
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)

    child = subprocess.Popen([PROGRAM] + args, stdin=slave, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, preexec_fn=take_terminal)
    err = b""
    waiting = None
    for wanted, typed in steps:
        deadline = time.monotonic() + 10
        while wanted.encode() not in err and time.monotonic() < deadline:
            if select.select([child.stderr], [], [], 0.1)[0]:
                err += os.read(child.stderr.fileno(), 4096)
        time.sleep(0.05)  # past the prompt, into the read
        waiting = termios.tcgetattr(slave)
        os.write(master, typed)
    out, rest = child.communicate(timeout=10)
    echoed = b""
    while select.select([master], [], [], 0)[0]:
        try:
            echoed += os.read(master, 4096)
        except OSError:
            break
    after = termios.tcgetattr(slave)
    os.close(master)
    os.close(slave)
    return child.returncode, out, err + rest, echoed, before, waiting, after


def run_with_terminal_output(args, stdin=b""):
    """Runs the program with a pseudo-terminal as standard output, set to
    pass bytes through unchanged; gives the status, what reached the
    terminal, and standard error."""
    master, slave = pty.openpty()
    attributes = termios.tcgetattr(slave)
    attributes[1] &= ~termios.OPOST
    termios.tcsetattr(slave, termios.TCSANOW, attributes)
    child = subprocess.Popen([PROGRAM] + args, stdin=subprocess.PIPE, stdout=slave,
                             stderr=subprocess.PIPE)
    os.close(slave)
    _, err = child.communicate(stdin, timeout=10)
    shown = b""
    while True:
        try:
            chunk = os.read(master, 65536)
        except OSError:  # the child has closed its side
            break
        if not chunk:
            break
        shown += chunk
    os.close(master)
    return child.returncode, shown, err


def sealed(message):
    result = subprocess.run([PROGRAM, "encrypt", "-sender-priv", ALICE_PRIV, "-recipient-pub",
                             BOB_PUB, "-msg", message], capture_output=True, check=True)
    return result.stdout.decode().removeprefix("Ciphertext: ").strip()


def echo_is_on(attributes):
    return bool(attributes[3] & termios.ECHO)


# A private key typed at a terminal.
status, out, err, echoed, before, waiting, after = run_with_terminal_input(
    ["encrypt", "-sender-priv", "-", "-recipient-pub", BOB_PUB, "-msg", "hi"],
    [("Sender's private key: ", ALICE_PRIV.encode() + b"\n")])
expect(status == 0, f"encrypt with a typed key: status {status}, {err!r}")
expect(out.startswith(b"Ciphertext: "), f"encrypt with a typed key wrote {out!r}")
expect(err == b"Sender's private key: \n", f"encrypt's prompt: {err!r}")
expect(echo_is_on(before) and not echo_is_on(waiting), "echo was not off while the key was typed")
expect(ALICE_PRIV.encode() not in echoed, f"the typed key was echoed: {echoed!r}")
expect(after == before, "the terminal was not put back after the key was read")

# Ctrl-C while the key is asked for.
status, out, err, echoed, before, waiting, after = run_with_terminal_input(
    ["decrypt", "-recipient-priv", "-", "-sender-pub", ALICE_PUB, "-ciphertext", "00"],
    [("Recipient's private key: ", b"5dab\x03")])
expect(status == -signal.SIGINT, f"Ctrl-C: status {status}")
expect(not echo_is_on(waiting), "echo was not off before Ctrl-C")
expect(after == before, "the terminal was not put back after Ctrl-C")

# Both secrets from a terminal: the key hidden, then the sealed message.
status, out, err, echoed, before, waiting, after = run_with_terminal_input(
    ["decrypt", "-recipient-priv", "-", "-sender-pub", ALICE_PUB, "-ciphertext", "-"],
    [("Recipient's private key: ", BOB_PRIV.encode() + b"\n"),
     ("Sealed message (end with Ctrl-D): ", b"Ciphertext: " + sealed("typed").encode() + b"\n\x04")])
expect(status == 0 and out == b"Plaintext: typed\n", f"both at a terminal: {status} {out!r} {err!r}")
expect(BOB_PRIV.encode() not in echoed, "the typed key was echoed")
expect(after == before, "the terminal was not put back after both were read")

# Plaintext to a terminal: what is shown, and whether the note is written.
SHOWN = [
    ("hello", "hello", False),
    ("caf\u00e9, \u00a0non-breaking, \U0001F600 emoji", None, False),
    ("tab\there, lines\nand \r\n", None, False),
    ("\x1b[31mred\x1b[0m", "\\x1b[31mred\\x1b[0m", True),
    ("\x1b]0;title\x07", "\\x1b]0;title\\x07", True),
    ("\x1b]52;c;aGk=\x07", "\\x1b]52;c;aGk=\\x07", True),
    ("hidden\roverwritten", "hidden\\x0doverwritten", True),
    ("ends in\r", "ends in\\x0d", True),
    ("\x08\x7f", "\\x08\\x7f", True),
    ("\u009b31m C1", "\\xc2\\x9b31m C1", True),
    ("\u0085", "\\xc2\\x85", True),
]
RAW = [  # bytes that are not valid UTF-8, sealed through surrogate escapes
    (b"\xff\xfe", b"\\xff\\xfe"),
    (b"\xe0\x80\x80", b"\\xe0\\x80\\x80"),         # overlong
    (b"\xed\xa0\x80", b"\\xed\\xa0\\x80"),         # a surrogate
    (b"\xf4\x90\x80\x80", b"\\xf4\\x90\\x80\\x80"),  # above U+10FFFF
    (b"\xc3", b"\\xc3"),                           # cut short
]
cases = [(m.encode(), (s if s is not None else m).encode(), n) for m, s, n in SHOWN]
cases += [(m, s, True) for m, s in RAW]
for message, shown_text, noted in cases:
    sealed_text = sealed(message.decode("utf-8", "surrogateescape"))
    args = ["decrypt", "-recipient-priv", BOB_PRIV, "-sender-pub", ALICE_PUB, "-ciphertext",
            sealed_text]
    status, shown, err = run_with_terminal_output(args)
    expect(status == 0 and shown == b"Plaintext: " + shown_text + b"\n",
           f"{message!r} was shown as {shown!r}")
    expect(err == (NOTE if noted else b""), f"{message!r}: standard error {err!r}")
    piped = subprocess.run([PROGRAM] + args, capture_output=True)
    expect(piped.stdout == b"Plaintext: " + message + b"\n" and piped.stderr == b"",
           f"{message!r} through a pipe: {piped.stdout!r}")

if failures:
    print(f"terminal: {len(failures)} cases failed")
    sys.exit(1)
print(f"terminal: prompts, hidden keys, Ctrl-C and {len(cases)} plaintexts all passed")
