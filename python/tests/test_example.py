"""The package's example runs against the program, and docs/library.md shows
it as it is."""
from __future__ import annotations

import subprocess
import sys

from conftest import SOURCE

EXAMPLE = SOURCE / "examples" / "python" / "key_files.py"


def test_the_example_trades_with_the_program(program: str) -> None:
    done = subprocess.run([sys.executable, str(EXAMPLE), program], capture_output=True, text=True)
    assert (done.returncode, done.stdout) == (
        0, "Alice read: see you at noon\nBob read: Plaintext: noon it is\n"), done.stderr


def test_the_guide_shows_the_example_as_it_is() -> None:
    guide = (SOURCE / "docs" / "library.md").read_text()
    assert "```python\n" + EXAMPLE.read_text() + "```\n" in guide
