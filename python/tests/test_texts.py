"""The table of texts (testdata/texts.json) that every surface runs: each
row as a file holds it, read as str and as bytes, gets the verdict the
table gives, the program's own: what reads is read, and what does not
raises BadKeyError for a key text of the wrong number of digits and
BadTextError for any other, with the status, position and hint of the row."""
from __future__ import annotations

import json
from typing import Any, Callable, Iterator

import pytest

import quorvaline
from conftest import SOURCE

TABLE = json.loads((SOURCE / "testdata" / "texts.json").read_text(encoding="utf-8"))
FIXTURE: dict[str, str] = TABLE["fixture"]
STATUSES = {"QV_OK": 0, "QV_ERR_INVALID_HEX": -1, "QV_ERR_INVALID_SIZE": -2}


def saved_as(saving: str, text: str) -> bytes:
    if saving == "lf":
        data = text.encode()
    elif saving == "crlf":
        data = text.replace("\n", "\r\n").encode()
    elif saving == "utf8-mark":
        data = b"\xef\xbb\xbf" + text.encode()
    else:
        codec = "utf-16-le" if saving.startswith("utf16le") else "utf-16-be"
        mark = {"utf-16-le": b"\xff\xfe", "utf-16-be": b"\xfe\xff"}[codec] if "-mark" in saving else b""
        data = mark + text.encode(codec)
    return data[:-1] if saving.endswith("-cut") else data


def cases() -> Iterator[Any]:
    for row in TABLE["rows"]:
        if row.get("way") == "value":
            continue  # a command-line value: the program's alone
        if "bytes" in row:
            yield pytest.param(row, bytes.fromhex(row["bytes"]), id=f"{row['name']} (bytes)")
            continue
        text = row["text"]
        for name, value in FIXTURE.items():
            text = text.replace("{" + name + "}", value)
        for saving in row.get("saved", TABLE["savings"]["default"]):
            yield pytest.param(row, saved_as(saving, text), id=f"{row['name']} ({saving})")


READERS: dict[str, Callable[[Any], Any]] = {
    "private key": quorvaline.PrivateKey.from_text,
    "public key": quorvaline.PublicKey.from_text,
    "sealed text": quorvaline.from_text,
}


@pytest.mark.parametrize(("row", "data"), cases())
def test_every_row_of_the_table_of_texts(row: dict[str, Any], data: bytes) -> None:
    read = READERS[row["kind"]]
    verdict = row["verdict"]
    # A str is read as its UTF-8: the text of a file decoded as Python would.
    given: list[object] = [data]
    if not data.startswith((b"\xff\xfe", b"\xfe\xff")) and data.isascii():
        given.append(data.decode())
    for value in given:
        if verdict["status"] == "QV_OK":
            result = read(value)
            if row["kind"] == "sealed text":
                alice = quorvaline.PublicKey.from_text(FIXTURE["alicePublic"])
                bob = quorvaline.PrivateKey.from_text(FIXTURE["bob"])
                assert quorvaline.decrypt(bob, alice, result) == FIXTURE["plaintext"].encode()
            continue
        wrong_count = row["kind"] != "sealed text" and verdict["position"] == 0
        with pytest.raises(quorvaline.BadKeyError if wrong_count else quorvaline.BadTextError) as raised:
            read(value)
        error = raised.value
        assert error.status == STATUSES[verdict["status"]]
        assert error.position == (verdict["position"] or None)
        assert error.hint == (None if verdict["hint"] == "NONE" else verdict["hint"])
        shown = verdict.get("character")
        if row["kind"] == "private key":
            assert "character '" not in str(error)  # a private key's character is never shown
        elif shown is not None and " " < shown < "\x7f" and shown != "'":
            assert f"'{shown}' at position {verdict['position']}" in str(error)


def test_the_table_runs_every_kind_and_saving() -> None:
    ran = list(cases())
    assert len(ran) > 150
    assert {row["kind"] for row, _ in (case.values for case in ran)} == set(READERS)
