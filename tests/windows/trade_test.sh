#!/usr/bin/env bash
# Messages trade both ways between the Windows program under Wine and the
# Linux program: key files that one's keygen wrote, a message of bytes that
# a text stream would change (CR LF, Ctrl-Z, NUL, a lone CR, bytes that are
# not UTF-8) sealed from standard input by one and opened byte for byte by
# the other, and a message that is not ASCII given as an argument, which
# Windows passes as UTF-16 and the program seals as UTF-8.
#   trade_test.sh LINUX_PROGRAM WINDOWS_PROGRAM
set -euo pipefail
linux="$1"
windows="$2"
source "$(dirname "${BASH_SOURCE[0]}")/support.sh"
publicKey() { sed -n 's/^Public Key:  //p' "$1" | tr -d '\r'; }
plaintextOf() { tail -c +12 | head -c -1; }

"$windows" keygen >"$work/alice.key"
"$linux" keygen >"$work/bob.key"
printf 'line one\r\nline two\n\x1a after Ctrl-Z\x00 NUL \r lone CR \xff\xfe\n\n' >"$work/message"

# From Windows to Linux, and from Linux to Windows, each sealing standard input.
trade() {
  local from="$1" to="$2" senderKey="$3" recipientKey="$4" name="$5"
  cat "$senderKey" "$work/message" |
    "$from" encrypt -sender-priv - -recipient-pub "$(publicKey "$recipientKey")" -msg - >"$work/sealed-$name"
  cat "$recipientKey" "$work/sealed-$name" |
    "$to" decrypt -recipient-priv - -sender-pub "$(publicKey "$senderKey")" -ciphertext - |
    plaintextOf >"$work/opened-$name"
  cmp -s "$work/message" "$work/opened-$name" || fail "$name: the message did not open byte for byte"
}
trade "$windows" "$linux" "$work/alice.key" "$work/bob.key" windows-to-linux
trade "$linux" "$windows" "$work/bob.key" "$work/alice.key" linux-to-windows

text='café, naïve, Ελληνικά, 日本語, 🙂'
"$windows" encrypt -sender-priv - -recipient-pub "$(publicKey "$work/bob.key")" -msg "$text" \
  <"$work/alice.key" >"$work/sealed-text"
opened="$("$linux" decrypt -recipient-priv - -sender-pub "$(publicKey "$work/alice.key")" -ciphertext - \
  < <(cat "$work/bob.key" "$work/sealed-text"))"
[ "$opened" = "Plaintext: $text" ] || fail "an argument that is not ASCII opened as: $opened"

passed "trade: messages open byte for byte from Windows to Linux and back"
