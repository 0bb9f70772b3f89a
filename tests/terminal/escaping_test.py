"""Plaintext written to a terminal has the bytes a terminal would act on
escaped, and a note says so; written to a pipe it is exact.

usage: escaping_test.py PROGRAM
"""
import os
import pty
import subprocess
import sys
import termios

from terminal_harness import ALICE_PUB, BOB_PRIV, Checks, read_until, sealed

PROGRAM = sys.argv[1]
NOTE = (b"Note: bytes of the plaintext that a terminal would act on are shown as \\xHH; "
        b"redirect standard output to get them exactly\n")
checks = Checks("escaping")
expect = checks.expect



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
    ("\u009f|\u00a0", "\\xc2\\x9f|\u00a0", True),  # the last C1 control, the first shown
    ("\u00a0\u00ff\u0600\u061b\u061d", None, False),  # beside U+061C
    ("\u200d\u2010\u2029\u202f\u2065\u206a", None, False),  # beside the ranges
    ("\x1f\x20\x7e\x7f", "\\x1f ~\\x7f", True),
]
# The first and last character of each range of UTF-8's lead bytes (the
# two-byte range starts with controls, escaped above), each
# shown as it is, and a line break in CR LF with a control after it.
SHOWN += [(f"[{c}]", None, False) for c in
          "\u07ff\u0800\u0fff\u1000\ud7ff\ue000\uffef\U00010000\U0003ffff\U00040000\U0010fffd"]
SHOWN.append(("a\r\n\x1b[0m", "a\r\n\\x1b[0m", True))
# Each bidirectional formatting control alone.
for control in "\u061c\u200e\u200f\u202a\u202b\u202c\u202d\u202e\u2066\u2067\u2068\u2069":
    escaped = "".join(f"\\x{b:02x}" for b in control.encode())
    SHOWN.append((f"a{control}b", f"a{escaped}b", True))
RAW = [  # bytes that are not valid UTF-8, sealed through surrogate escapes
    (b"\xff\xfe", b"\\xff\\xfe"),
    (b"\xc0\xaf", b"\\xc0\\xaf"),                  # overlong, two bytes
    (b"\xc1\xbf", b"\\xc1\\xbf"),
    (b"\xe0\x80\x80", b"\\xe0\\x80\\x80"),         # overlong, three bytes
    (b"\xf0\x80\x80\xaf", b"\\xf0\\x80\\x80\\xaf"),  # overlong, four bytes
    (b"\xe0\x9f\xbf", b"\\xe0\\x9f\\xbf"),         # overlong, the last of three bytes
    (b"\xf0\x8f\xbf\xbf", b"\\xf0\\x8f\\xbf\\xbf"),  # overlong, the last of four bytes
    (b"\xe2\x82\x28", b"\\xe2\\x82("),             # a bad third byte
    (b"\xf0\x9f\x98\x28", b"\\xf0\\x9f\\x98("),     # a bad fourth byte
    (b"\xed\xa0\x80", b"\\xed\\xa0\\x80"),         # a surrogate
    (b"\xf4\x90\x80\x80", b"\\xf4\\x90\\x80\\x80"),  # above U+10FFFF
    (b"\xf5\x80\x80\x80", b"\\xf5\\x80\\x80\\x80"),  # lead bytes above 0xF4
    (b"\xf8\x88\x80\x80\x80", b"\\xf8\\x88\\x80\\x80\\x80"),
    (b"\xc3", b"\\xc3"),                           # cut short
]


def run_with_terminal_output(args):
    """Runs the program with a pseudo-terminal as standard output, set to
    pass bytes through unchanged; gives the status, what reached the
    terminal, and standard error."""
    master, slave = pty.openpty()
    attributes = termios.tcgetattr(slave)
    attributes[1] &= ~termios.OPOST
    termios.tcsetattr(slave, termios.TCSANOW, attributes)
    child = subprocess.Popen([PROGRAM] + args, stdin=subprocess.DEVNULL, stdout=slave,
                             stderr=subprocess.PIPE)
    os.close(slave)
    _, err = child.communicate(timeout=10)
    shown = read_until(master, b"\0never\0", timeout=0.5)
    os.close(master)
    return child.returncode, shown, err


cases = [(m.encode(), (s if s is not None else m).encode(), n) for m, s, n in SHOWN]
cases += [(m, s, True) for m, s in RAW]
for message, shown_text, noted in cases:
    sealed_text = sealed(PROGRAM, message.decode("utf-8", "surrogateescape"))
    args = ["decrypt", "-recipient-priv", BOB_PRIV, "-sender-pub", ALICE_PUB, "-ciphertext",
            sealed_text]
    status, shown, err = run_with_terminal_output(args)
    expect(status == 0 and shown == b"Plaintext: " + shown_text + b"\n",
           f"{message!r} was shown as {shown!r}")
    expect(err == (NOTE if noted else b""), f"{message!r}: standard error {err!r}")
    piped = subprocess.run([PROGRAM] + args, capture_output=True)
    expect(piped.stdout == b"Plaintext: " + message + b"\n" and piped.stderr == b"",
           f"{message!r} through a pipe: {piped.stdout!r}")

checks.finish(f"{len(cases)} plaintexts, to a terminal and to a pipe, passed")
