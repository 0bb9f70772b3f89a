#!/usr/bin/env bash
# The release zip as a Windows user gets it, unzipped into an empty folder
# and used from there alone: one folder, named for the release, holding it
# all; README.txt's cmd.exe lines followed one by one under Wine's cmd.exe,
# in the Wine user's profile, with the key files and a sealed message saved
# as Windows PowerShell 5.1 and Notepad save them, and messages traded with
# the Linux program; its PowerShell line, the key file made as PowerShell
# 5.1's > writes it; the warning about a key file others can read; what
# README.txt says of type; its MinGW lines, taken from it, building its C
# example against the static library and against the DLL, with Debian's
# MinGW-w64 (msvcrt) and with a UCRT one, each sealing, opening and refusing
# an altered message; an import library made from the zip's definition
# file; the program's manifest and the version resource of the program and
# the DLL, as Windows's own calls read them.
#
# Debian 12 has no MinGW-w64 built for UCRT. The one here is Debian's with
# what such a build changes for a program's link: UCRT's import libraries in
# place of msvcrt's, its headers' UCRT definitions, and its winpthreads
# calling UCRT's setjmp (__intrinsic_setjmpex) where msvcrt's has _setjmp.
#   release_test.sh LINUX_PROGRAM WINDOWS_BUILD VERSION
set -euo pipefail
linux="$1" build="$2" version="$3"
wine="$build/wine-run"
source "$(dirname "${BASH_SOURCE[0]}")/support.sh"
bobPub="" alicePub=""
publicKey() { tr -d '\r' <"$1" | sed -n 's/^Public Key:  //p'; }

zipFolder="quorvaline-$version-windows-x86_64"
/usr/bin/python3 -m zipfile -e "$build/$zipFolder.zip" "$work/unzipped"
[ "$(ls -A "$work/unzipped")" = "$zipFolder" ] ||
  fail "the zip holds $(ls -A "$work/unzipped" | tr '\n' ' ')rather than one folder, $zipFolder"
folder="$work/unzipped/$zipFolder"
cd "$folder"
readme="$(tr -d '\r' <README.txt)"
linesAfter() { sed -n "s|^  $1||p" <<<"$readme"; }

# The keys' folder is in the Wine user's profile. Wine shows a file's mode
# as its access list, and gives a new file the mode its server's umask
# leaves, not an access list from its folder: the files made here are made
# their owner's alone, as the profile's are, after each line typed.
profile="$("$wine" cmd /c 'echo %USERPROFILE%' | tr -d '\r')"
profile="$("$wine" winepath -u "$profile" | tr -d '\r')"
keys="$profile/quorvaline"
rm -rf "$keys"
trap 'rm -rf "$work" "$keys"' EXIT
umask 077
windowsFolder="$("$wine" winepath -w "$folder" | tr -d '\r')"
batch="$("$wine" winepath -w "$work/typed.cmd" | tr -d '\r')"

# `text` as Windows saves it: saved.py HOW <TEXT >FILE.
cat >"$work/saved.py" <<'PY'
import sys
how, text = sys.argv[1], sys.stdin.buffer.read().replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
sys.stdout.buffer.write({"powershell": b"\xff\xfe" + text.decode().encode("utf-16-le"),
                         "notepad-utf8": b"\xef\xbb\xbf" + text,
                         "notepad-unicode": b"\xff\xfe" + text.decode().encode("utf-16-le")}[how])
PY
saveAs() { /usr/bin/python3 "$work/saved.py" "$1" <"$2" >"$2.saved" && mv "$2.saved" "$2"; }
# Lines typed at cmd.exe's prompt in the profile's folder, after the lines
# of README.txt's that set the window up (PATH, the folder), with the public
# keys and the program's folder in their places: a batch file, so that what
# the lines before set holds. Standard error goes to typed.err.
setup=()
typed() {
  local line
  {
    echo '@echo off'
    for line in "${setup[@]}" "$@"; do
      line="${line//BOBS_PUBLIC_KEY/$bobPub}"
      line="${line//ALICES_PUBLIC_KEY/$alicePub}"
      echo "${line//FOLDER/$windowsFolder}"
    done
  } >"$work/typed.cmd"
  (cd "$profile" && "$wine" cmd /c "$batch") >/dev/null 2>>"$work/typed.err"
  [ ! -d "$keys" ] || chmod -R go= "$keys"
}

# A letter of every byte that text would change or end at.
mapfile -t setupLines < <(linesAfter 'C:\\Users\\you> ')
[ "${#setupLines[@]}" -eq 3 ] || fail "README.txt has ${#setupLines[@]} lines in the profile's folder, not 3"
typed "${setupLines[@]}"
[ -d "$keys" ] || fail "README.txt's lines made no folder quorvaline in the profile: ${setupLines[*]}"
for line in "${setupLines[@]}"; do
  case "$line" in set\ * | cd\ *) setup+=("$line") ;; esac
done
cd "$keys"
printf 'Dear Bob,\r\nline two\n\x1a after Ctrl-Z\x00 NUL \xff\xfe\r\n' >letter.txt
mapfile -t lines < <(linesAfter 'C:\\Users\\you\\quorvaline> ')
[ "${#lines[@]}" -eq 8 ] || fail "README.txt has ${#lines[@]} lines in the keys' folder, not 8: ${lines[*]}"
for line in "${lines[@]:0:4}"; do typed "$line"; done
bobPub="$(publicKey bob.key)" alicePub="$(publicKey alice.key)"
# Bob's key as PowerShell 5.1's > saves it, Alice's as Notepad's UTF-8 with BOM.
saveAs powershell bob.key
saveAs notepad-utf8 alice.key
for line in "${lines[@]:4:2}"; do typed "$line"; done
saveAs notepad-unicode sealed.txt
for line in "${lines[@]:6:2}"; do typed "$line"; done
[ "$( (printf 'Plaintext: '; cat letter.txt; printf '\n') | od -An -tx1)" = "$(od -An -tx1 <opened.txt)" ] ||
  fail "README's lines: the letter did not open byte for byte: $(od -c opened.txt | head -5)"
[ ! -s "$work/typed.err" ] || fail "README's lines wrote to standard error: $(cat "$work/typed.err")"

# A key file others can read is warned of, with README's icacls line.
: >"$work/typed.err"
chmod 644 alice-letter.txt
typed "${lines[5]}"
warned="$(tr -d '\r' <"$work/typed.err")"
warning="Warning: other users can read the private key file on standard input; make it yours alone with: "
[ "$warning${lines[3]/alice.key/FILE}" = "$warned" ] ||
  fail "a key file others can read: the warning is not README's icacls line: $warned"
: >"$work/typed.err"
typed "${lines[5]}"
[ ! -s "$work/typed.err" ] || fail "a key file of its owner's alone was warned of: $(cat "$work/typed.err")"

# The same key files on Linux: it opens what Windows sealed, and Windows
# opens what it seals, by README's last two lines.
cat bob.key sealed.txt |
  "$linux" decrypt -recipient-priv - -sender-pub "$alicePub" -ciphertext - >opened-linux.txt
cmp -s opened.txt opened-linux.txt || fail "Linux did not open Windows's sealed message byte for byte"
cat alice.key letter.txt |
  "$linux" encrypt -sender-priv - -recipient-pub "$bobPub" -msg - >sealed.txt
rm opened.txt
for line in "${lines[@]:6:2}"; do typed "$line"; done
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

# The PowerShell line: the program run from its folder, its output saved
# as PowerShell 5.1's > saves it, in the keys' folder. The key file made so
# opens what is sealed to its public key, given alone on standard input.
mapfile -t fromPowerShell < <(linesAfter 'PS FOLDER> ')
[ "${#fromPowerShell[@]}" -eq 1 ] || fail "README.txt has ${#fromPowerShell[@]} PowerShell lines, not 1"
if [[ "${fromPowerShell[0]}" =~ ^\.\\quorvaline\ (.*)\ \>\ \$HOME\\(.*)$ ]]; then
  read -ra powerShellArgs <<<"${BASH_REMATCH[1]}"
  madeKey="$profile/${BASH_REMATCH[2]//\\//}"
  (cd "$folder" && "$wine" quorvaline.exe "${powerShellArgs[@]}") >"$madeKey"
  saveAs powershell "$madeKey"
  carolPub="$(/usr/bin/python3 -c 'import sys; print(open(sys.argv[1], encoding="utf-16").read())' "$madeKey" |
    sed -n 's/^Public Key:  //p')"
  sealedForCarol="$(printf 'for Carol' |
    "$linux" encrypt -sender-priv "$(tr -d '\r' <alice.key | sed -n 's/^Private Key: //p')" \
      -recipient-pub "$carolPub" -msg - | sed -n 's/^Ciphertext: //p')"
  openedByCarol="$("$wine" "$folder/quorvaline.exe" decrypt -recipient-priv - -sender-pub "$alicePub" \
    -ciphertext "$sealedForCarol" <"$madeKey" | tr -d '\r')" || fail "the key file made from PowerShell: status $?"
  [ "$openedByCarol" = "Plaintext: for Carol" ] ||
    fail "the key file made from PowerShell did not open its message: $openedByCarol"
else
  fail "README.txt's PowerShell line is not .\\quorvaline ARGS > \$HOME\\FILE: ${fromPowerShell[0]}"
fi

# The library, by README.txt's own MinGW lines, with Debian's MinGW-w64 and
# with the UCRT one, and by an import library made from the definition
# file as lib /def would make it.
cd "$folder"
ucrt="$work/ucrt"
mkdir -p "$ucrt/bin" "$ucrt/lib"
x86_64-w64-mingw32-gcc -dumpspecs | sed 's/-lmsvcrt/-lucrt/g' >"$ucrt/gcc.specs"
x86_64-w64-mingw32-objcopy --redefine-sym _setjmp=__intrinsic_setjmpex \
  "$(x86_64-w64-mingw32-gcc -print-file-name=libpthread.a)" "$ucrt/lib/libpthread.a"
cat >"$ucrt/bin/x86_64-w64-mingw32-gcc" <<SH
#!/bin/sh
exec "$(command -v x86_64-w64-mingw32-gcc)" -specs="$ucrt/gcc.specs" -D_UCRT -L"$ucrt/lib" "\$@"
SH
chmod +x "$ucrt/bin/x86_64-w64-mingw32-gcc"
mapfile -t builds < <(linesAfter '' | grep '^x86_64-w64-mingw32-gcc ')
[ "${#builds[@]}" -eq 2 ] || fail "README.txt has ${#builds[@]} MinGW lines, not 2"
x86_64-w64-mingw32-dlltool -d lib/quorvaline.def -l lib/quorvaline.lib
builds+=("x86_64-w64-mingw32-gcc examples/main.c -Iinclude lib/quorvaline.lib")
wanted="quorvaline $version sealed 12 bytes as 84
opened: hello from C
altered copy: message could not be authenticated (wrong recipient private key, wrong sender public key, or an altered message)"
for runtime in msvcrt ucrt; do
  path="$PATH"
  [ "$runtime" = ucrt ] && path="$ucrt/bin:$PATH"
  for command in "${builds[@]}"; do
    rm -f a.exe
    PATH="$path" eval "$command" || { fail "$runtime: $command: did not build"; continue; }
    out="$("$wine" a.exe | tr -d '\r')" || fail "$runtime: $command: status $?"
    [ "$out" = "$wanted" ] || fail "$runtime: $command: the program wrote: $out"
    imports="$(x86_64-w64-mingw32-objdump -p a.exe | sed -n 's/^[[:space:]]*DLL Name: //p' | sort | tr '\n' ' ')"
    case "$runtime $command" in
      "msvcrt "*-static*) [ "$imports" = "ADVAPI32.dll KERNEL32.dll msvcrt.dll " ] ;;
      "ucrt "*-static*) [[ "$imports" =~ ^ADVAPI32.dll\ KERNEL32.dll\ (api-ms-win-crt-[a-z]+-l1-1-0.dll\ )+$ ]] ;;
      "msvcrt "*) grep -q libquorvaline.dll <<<"$imports" ;;
      "ucrt "*) grep -q libquorvaline.dll <<<"$imports" && ! grep -q msvcrt <<<"$imports" ;;
    esac || fail "$runtime: $command: imports $imports"
  done
done
echo "static library: $(x86_64-w64-mingw32-ar t lib/libquorvaline.a | sed 's/-.*//' | sort | uniq -c | tr -s ' \n' ' ')"

# The program's manifest, as Windows's loader finds it.
manifest="$("$wine" "$build/tests/windows/manifest_of.exe" quorvaline.exe | tr -d '\r')" ||
  fail "quorvaline.exe: no manifest"
for want in '<longPathAware xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">true</longPathAware>' \
  '<activeCodePage xmlns="http://schemas.microsoft.com/SMI/2019/WindowsSettings">UTF-8</activeCodePage>' \
  '<requestedExecutionLevel level="asInvoker" uiAccess="false"/>'; do
  grep -qF "$want" <<<"$manifest" || fail "quorvaline.exe's manifest has no $want"
done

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

passed "release: README.txt's lines work from the unzipped zip, and both library routes link and run with msvcrt and UCRT"
