#!/usr/bin/env bash
# The release zip as a Windows user gets it, unzipped into an empty folder
# and used from there alone: README.txt's cmd.exe lines followed one by one
# under Wine's cmd.exe, with the key files and a sealed message saved as
# Windows PowerShell 5.1 and Notepad save them, and messages traded with the
# Linux program; what README.txt says of type; its MinGW lines, taken from
# it, building a C program against the static library and against the DLL,
# each sealing, opening and refusing a tampered message; an import library
# made from the zip's definition file; the version resource of the program
# and the DLL, as Windows's own calls read it.
#   release_test.sh LINUX_PROGRAM WINDOWS_BUILD VERSION
set -euo pipefail
linux="$1" build="$2" version="$3"
wine="$build/wine-run"
source "$(dirname "${BASH_SOURCE[0]}")/support.sh"
bobPub="" alicePub=""
publicKey() { tr -d '\r' <"$1" | sed -n 's/^Public Key:  //p'; }

/usr/bin/python3 -m zipfile -e "$build/quorvaline-$version-windows-x86_64.zip" "$work"
folder="$work/quorvaline"
cd "$folder"
readme="$(tr -d '\r' <README.txt)"
linesAfter() { sed -n "s|^  $1||p" <<<"$readme"; }

# `text` as Windows saves it: saved.py HOW <TEXT >FILE.
cat >"$work/saved.py" <<'PY'
import sys
how, text = sys.argv[1], sys.stdin.buffer.read().replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
sys.stdout.buffer.write({"powershell": b"\xff\xfe" + text.decode().encode("utf-16-le"),
                         "notepad-utf8": b"\xef\xbb\xbf" + text,
                         "notepad-unicode": b"\xff\xfe" + text.decode().encode("utf-16-le")}[how])
PY
saveAs() { /usr/bin/python3 "$work/saved.py" "$1" <"$2" >"$2.saved" && mv "$2.saved" "$2"; }
# One line typed at cmd.exe's prompt, with the public keys in their places.
typed() {
  local line="$1"
  line="${line//BOBS_PUBLIC_KEY/$bobPub}"
  line="${line//ALICES_PUBLIC_KEY/$alicePub}"
  "$wine" cmd /c "$line" >/dev/null
}

# A letter of every byte that text would change or end at.
printf 'Dear Bob,\r\nline two\n\x1a after Ctrl-Z\x00 NUL \xff\xfe\r\n' >letter.txt
mapfile -t lines < <(linesAfter 'C:\\quorvaline> ')
[ "${#lines[@]}" -eq 7 ] || fail "README.txt has ${#lines[@]} cmd.exe lines, not 7: ${lines[*]}"
for line in "${lines[@]:0:3}"; do typed "$line"; done
bobPub="$(publicKey bob.key)" alicePub="$(publicKey alice.key)"
# Bob's key as PowerShell 5.1's > saves it, Alice's as Notepad's UTF-8 with BOM.
saveAs powershell bob.key
saveAs notepad-utf8 alice.key
for line in "${lines[@]:3:2}"; do typed "$line"; done
saveAs notepad-unicode sealed.txt
for line in "${lines[@]:5:2}"; do typed "$line"; done
[ "$( (printf 'Plaintext: '; cat letter.txt; printf '\n') | od -An -tx1)" = "$(od -An -tx1 <opened.txt)" ] ||
  fail "README's lines: the letter did not open byte for byte: $(od -c opened.txt | head -5)"

# The same key files on Linux: it opens what Windows sealed, and Windows
# opens what it seals, by README's last two lines.
cat bob.key sealed.txt |
  "$linux" decrypt -recipient-priv - -sender-pub "$alicePub" -ciphertext - >opened-linux.txt
cmp -s opened.txt opened-linux.txt || fail "Linux did not open Windows's sealed message byte for byte"
cat alice.key letter.txt |
  "$linux" encrypt -sender-priv - -recipient-pub "$bobPub" -msg - >sealed.txt
rm opened.txt
for line in "${lines[@]:5:2}"; do typed "$line"; done
cmp -s opened.txt opened-linux.txt || fail "Windows did not open Linux's sealed message byte for byte"

# From PowerShell, cmd.exe does the redirection: README's cmd /c lines.
rm sealed.txt
mapfile -t viaCmd < <(linesAfter 'cmd /c ')
[ "${#viaCmd[@]}" -eq 2 ] || fail "README.txt has ${#viaCmd[@]} cmd /c lines, not 2"
for line in "${viaCmd[@]}"; do line="${line#\"}"; typed "${line%\"}"; done
cat bob.key sealed.txt |
  "$linux" decrypt -recipient-priv - -sender-pub "$alicePub" -ciphertext - >opened-cmd.txt
cmp -s opened-cmd.txt opened-linux.txt || fail "README's cmd /c lines did not seal the letter byte for byte"

# type stops at the first NUL, UTF-16's first character included, and writes
# the names of two files between them.
"$wine" cmd /c "type letter.txt" >typed.txt 2>/dev/null
[ "$(od -An -tx1 <typed.txt)" = "$(printf 'Dear Bob,\r\nline two\n\x1a after Ctrl-Z' | od -An -tx1)" ] ||
  fail "type did not stop at the NUL: $(od -c typed.txt | head -3)"
printf '\xff\xfeD\0e\0a\0r\0' >utf16.txt
"$wine" cmd /c "type utf16.txt" >typed.txt 2>/dev/null
[ "$(od -An -tx1 <typed.txt)" = "$(printf '\xff\xfeD' | od -An -tx1)" ] ||
  fail "type did not give a UTF-16 file's first character alone: $(od -c typed.txt | head -3)"
"$wine" cmd /c "type alice.key letter.txt" 2>&1 >/dev/null | tr -d '\r' | grep -qx 'letter.txt' ||
  fail "type did not name the second file on standard error"

# The library, by README.txt's own MinGW lines, and by an import library
# made from the definition file as lib /def would make it.
cat >app.c <<'C'
#include <stdio.h>
#include <string.h>
#include "quorvaline/quorvaline.h"
int main(void) {
  uint8_t alice[32], alicePub[32], bob[32], bobPub[32];
  uint8_t sealed[5 + QV_SEAL_OVERHEAD], opened[5];
  size_t sealedLen = 0, openedLen = 0;
  if (qv_keygen(alice, alicePub) != QV_OK || qv_keygen(bob, bobPub) != QV_OK) return 2;
  if (qv_seal(sealed, sizeof sealed, &sealedLen, alice, bobPub, (const uint8_t *)"hello", 5) != QV_OK) return 3;
  if (qv_open(opened, sizeof opened, &openedLen, bob, alicePub, sealed, sealedLen) != QV_OK ||
      openedLen != 5 || memcmp(opened, "hello", 5) != 0) return 4;
  sealed[sealedLen - 1] ^= 1;
  const int refused = qv_open(opened, sizeof opened, &openedLen, bob, alicePub, sealed, sealedLen);
  if (refused != QV_ERR_AUTHENTICATION || openedLen != 0) return 5;
  printf("%s: sealed, opened; tampered: %s\n", qv_version(), qv_status_text(refused));
  return 0;
}
C
mapfile -t builds < <(linesAfter '' | grep '^x86_64-w64-mingw32-gcc ')
[ "${#builds[@]}" -eq 2 ] || fail "README.txt has ${#builds[@]} MinGW lines, not 2"
x86_64-w64-mingw32-dlltool -d lib/quorvaline.def -l lib/quorvaline.lib
builds+=("x86_64-w64-mingw32-gcc app.c -Iinclude lib/quorvaline.lib")
wanted="$version: sealed, opened; tampered: message could not be authenticated"
for command in "${builds[@]}"; do
  rm -f a.exe
  eval "$command" || { fail "$command: did not build"; continue; }
  out="$("$wine" a.exe | tr -d '\r')" || fail "$command: status $?"
  [[ "$out" == "$wanted"* ]] || fail "$command: the program wrote: $out"
  imports="$(x86_64-w64-mingw32-objdump -p a.exe | sed -n 's/^[[:space:]]*DLL Name: //p' | sort | tr '\n' ' ')"
  case "$command" in
    *-static*) [ "$imports" = "ADVAPI32.dll KERNEL32.dll msvcrt.dll " ] || fail "$command: imports $imports" ;;
    *) grep -q libquorvaline.dll <<<"$imports" || fail "$command: imports $imports" ;;
  esac
done
echo "static library: $(x86_64-w64-mingw32-ar t lib/libquorvaline.a | sed 's/-.*//' | sort | uniq -c | tr -s ' \n' ' ')"

# The version resource, as Explorer's Properties reads it.
for image in quorvaline.exe libquorvaline.dll; do
  info="$("$wine" "$build/tests/windows/version_info.exe" "$image" | tr -d '\r')" ||
    { fail "$image: no version resource"; continue; }
  for want in "fixed=${version}.0" "FileVersion=$version" "ProductName=quorvaline" \
    "ProductVersion=$version" "OriginalFilename=$image" \
    "LegalCopyright=Copyright 2026 The quorvaline developers. Apache License 2.0"; do
    grep -qxF "$want" <<<"$info" || fail "$image: no $want in: $info"
  done
done

passed "release: README.txt's lines work from the unzipped zip, and both library routes link and run"
