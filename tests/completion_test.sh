#!/usr/bin/env bash
# The bash completion, as a table of command lines and the words offered.
#   completion_test.sh COMPLETION_FILE
set -u
source "$1"

failures=0
# expect "WORDS BEFORE THE CURSOR|WORD AT THE CURSOR" "OFFERED WORDS"
expect() {
  local before="${1%|*}" cur="${1#*|}"
  read -r -a COMP_WORDS <<<"$before"
  COMP_WORDS+=("$cur")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  _quorvaline
  local got="${COMPREPLY[*]}"
  if [ "$got" != "$2" ]; then
    echo "FAIL: '$before' + '$cur': offered '$got', wanted '$2'"
    failures=$((failures + 1))
  fi
}

expect "quorvaline|" "keygen encrypt decrypt"
expect "quorvaline|e" "encrypt"
expect "quorvaline|de" "decrypt"
expect "quorvaline|k" "keygen"
expect "quorvaline|x" ""
expect "quorvaline encrypt|" "-sender-priv -recipient-pub -msg"
expect "quorvaline encrypt|-" "-sender-priv -recipient-pub -msg"
expect "quorvaline encrypt|-r" "-recipient-pub"
expect "quorvaline decrypt|-r" "-recipient-priv"
expect "quorvaline decrypt|-c" "-ciphertext"
expect "quorvaline encrypt -sender-priv|" ""
expect "quorvaline encrypt --msg|" ""
expect "quorvaline encrypt -sender-priv abc|-" "-recipient-pub -msg"
expect "quorvaline decrypt --ciphertext=00 -sender-pub k|" "-recipient-priv"
expect "quorvaline keygen|" ""
expect "quorvaline encrypt|x" ""

if [ "$failures" -ne 0 ]; then
  echo "$failures completion cases failed"
  exit 1
fi
echo "completion: all cases passed"
