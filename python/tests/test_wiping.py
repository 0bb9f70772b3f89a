"""The copies the module makes of texts given as str are wiped before they
are freed, and what Python shares between callers is never wiped: the
cached bytes of one character, an interned str, a caller's own bytes."""
from __future__ import annotations

import ctypes
import json
import os
import subprocess
import sys
from pathlib import Path
from typing import Any, Callable, Iterator

import pytest

import quorvaline
from quorvaline import PrivateKey, PublicKey

from conftest import SOURCE

KEY = "5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb"
PUBLIC = "de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f"
KEY_CODES = [ord(character) for character in KEY]  # apart from the str, which may be shared
KEYGEN = f"Generated KeyPair:\nPrivate Key: {KEY}\nPublic Key:  {PUBLIC}\n"

# Watches Python's raw allocator, which holds every block past 512 bytes:
# counts the blocks freed while watching that still hold the marker.
WATCHER = r"""
#define _GNU_SOURCE
#include <malloc.h>
#include <string.h>

typedef struct {
  void* context;
  void* (*malloc)(void*, size_t);
  void* (*calloc)(void*, size_t, size_t);
  void* (*realloc)(void*, void*, size_t);
  void (*free)(void*, void*);
} Allocator;
enum { RAW = 0 };
void PyMem_GetAllocator(int domain, Allocator* allocator);
void PyMem_SetAllocator(int domain, Allocator* allocator);

static Allocator original;
static char marker[64];
static int freed_holding;

static void watching_free(void* context, void* block) {
  if (block != NULL && memmem(block, malloc_usable_size(block), marker, sizeof marker) != NULL) {
    ++freed_holding;
  }
  original.free(context, block);
}

void watch(const char* text) {
  memcpy(marker, text, sizeof marker);
  freed_holding = 0;
  PyMem_GetAllocator(RAW, &original);
  Allocator watching = original;
  watching.free = watching_free;
  PyMem_SetAllocator(RAW, &watching);
}

int unwatch(void) {
  PyMem_SetAllocator(RAW, &original);
  return freed_holding;
}
"""


@pytest.fixture(scope="module")
def freed_holding(tmp_path_factory: pytest.TempPathFactory) -> Callable[..., int]:
    """Calls the function with the text and gives how many blocks freed in
    the call still held the text's first 64 characters."""
    tree = Path(os.environ.get("QUORVALINE_PYTHON_BUILD_DIR", SOURCE / "build-python")) / "cmake"
    [compiler, *_] = [entry["command"].split()[0]
                      for entry in json.loads((tree / "compile_commands.json").read_text())
                      if entry["file"].endswith("module.c")]
    folder = tmp_path_factory.mktemp("watcher")
    (folder / "watcher.c").write_text(WATCHER)
    subprocess.run([compiler, "-O2", "-shared", "-fPIC", "-o", str(folder / "watcher.so"),
                    str(folder / "watcher.c")], check=True)
    watcher = ctypes.CDLL(str(folder / "watcher.so"))

    def freed_holding(call: Callable[[Any], object], text: str) -> int:
        watcher.watch(text[text.index(KEY[:8]) if KEY[:8] in text else 0:].encode()[:64])
        try:
            call(text)
        except quorvaline.Error:
            pass
        finally:
            count: int = watcher.unwatch()
        return count

    return freed_holding


def sealed_text() -> str:
    alice, bob = PrivateKey.from_text(KEY), PrivateKey.generate()
    return quorvaline.to_text(quorvaline.encrypt(alice, bob.public_key, b"\x00" * 400))


# Texts past 512 bytes, accepted and refused, through each call that reads
# one; a copy of a str's UTF-8 that is not wiped is freed holding the text.
TEXTS = [
    (PrivateKey.from_text, KEYGEN + "\n" * 400, "keygen's output"),
    (PrivateKey.from_text, KEY + "\n" + "x" * 500, "a key with words after it"),
    (PrivateKey.from_text, KEY + " é" * 300, "a key with characters that are not ASCII"),
    (PublicKey.from_text, KEY * 10, "a public key text too long"),
    (quorvaline.from_text, "Ciphertext: " + sealed_text() + "\n", "encrypt's line"),
    (quorvaline.from_text, sealed_text() + "g", "a sealed text with a letter"),
]


def test_the_watcher_sees_a_copy_freed_unwiped(freed_holding: Callable[..., int]) -> None:
    assert freed_holding(lambda text: text.encode() + b"!", KEY * 10) >= 1


@pytest.mark.parametrize("call, text", [(call, text) for call, text, _ in TEXTS],
                         ids=[name for _, _, name in TEXTS])
def test_copies_of_texts_are_wiped(freed_holding: Callable[..., int],
                                   call: Callable[[Any], object], text: str) -> None:
    assert len(text.encode()) > 512
    assert freed_holding(call, text) == 0


CALLS: list[Callable[[Any], object]] = [PrivateKey.from_text, PublicKey.from_text,
                                        quorvaline.from_text]


def calls_with(text: object) -> Iterator[None]:
    for call in CALLS:
        try:
            call(text)
        except quorvaline.Error:
            pass
        yield


@pytest.mark.parametrize("character", ["0", "a", "\n", "\x7f"])
def test_the_shared_bytes_of_one_character_are_left_alone(character: str) -> None:
    """Python hands out one bytes object for each byte: the UTF-8 of a str
    of one character is that object, shared by every caller."""
    for _ in calls_with(character):
        assert list(character.encode()) == [ord(character)]


def test_an_interned_str_is_left_alone() -> None:
    text = sys.intern(KEY)
    for _ in calls_with(text):
        assert [ord(character) for character in text] == KEY_CODES


@pytest.mark.parametrize("kind", [bytes, bytearray, memoryview])
def test_the_callers_bytes_are_left_alone(kind: Callable[[bytes], Any]) -> None:
    for text in (KEY, KEYGEN, KEY + "x", "a"):
        given = kind(text.encode())
        for _ in calls_with(given):
            assert bytes(given).decode() == text
