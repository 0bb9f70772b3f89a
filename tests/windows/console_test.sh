#!/usr/bin/env bash
# The Windows program at Wine's console, under a pseudo-terminal of tmux's:
# a private key typed after the prompt is not shown and seals, and so is
# keygen's output pasted there; a message typed after its prompt, which names
# Ctrl-Z then Enter, is shown and sealed; a line typed after the key is
# thrown away, not taken as the message; Ctrl-C at the prompt leaves the terminal echoing again; plaintext written to the console
# shows its text as it is and the bytes a terminal would act on as \xHH,
# with the note.
#   console_test.sh WINDOWS_PROGRAM
set -euo pipefail
program="$1"
work="$(mktemp -d)"
socket="$work/tmux"
tmux() { command tmux -S "$socket" "$@"; }
trap 'tmux kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $1"
  failures=$((failures + 1))
}
alicePriv=77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a
alicePub=8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a
bobPriv=5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb
bobPub=de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f

# Runs a shell command in a new window of its own; waits up to 60 s for
# `text` to show in it.
start() { tmux new-window -d -n "$1" "$2; sleep 600"; }
waitFor() {
  local i
  for i in $(seq 600); do
    grep -qF -- "$2" <<<"$(tmux capture-pane -p -t "$1")" && return 0
    sleep 0.1
  done
  fail "$1: \"$2\" never showed; the window shows:"
  tmux capture-pane -p -t "$1"
  return 1
}

tmux new-session -d -s console -x 160 -y 40 "sleep 600"

# The hidden prompt: the key typed does not show, and it seals.
start hidden "'$program' encrypt -sender-priv - -recipient-pub $bobPub -msg noon >'$work/sealed'; echo status=\$?"
if waitFor hidden "Sender's private key:"; then
  tmux send-keys -t hidden "$alicePriv" Enter
  waitFor hidden "status=0" || true
  grep -qF "${alicePriv:0:16}" <<<"$(tmux capture-pane -p -t hidden)" && fail "the typed key is shown"
  grep -q '^Ciphertext: [0-9a-f]*' "$work/sealed" || fail "no sealed message: $(cat "$work/sealed")"
fi

# A message typed at the console, shown as typed, ends at a line holding
# Ctrl-Z, as the prompt says, or Ctrl-D, each then Enter (the terminal's own
# Ctrl-Z, which would stop a job, is turned off for Wine to get it); keygen's
# three lines pasted at the key's prompt give its key.
keyFile="$(printf 'Generated KeyPair:\nPrivate Key: %s\nPublic Key:  %s' $alicePriv $alicePub)"
for end in C-z C-d; do
  start "typed$end" "stty susp undef; '$program' encrypt -sender-priv - -recipient-pub $bobPub -msg - >'$work/typed$end'; echo status=\$?"
  if waitFor "typed$end" "Sender's private key:"; then
    while IFS= read -r line; do tmux send-keys -t "typed$end" -l "$line"; tmux send-keys -t "typed$end" Enter; done <<<"$keyFile"
    waitFor "typed$end" "Message (end with Ctrl-Z then Enter):" &&
      tmux send-keys -t "typed$end" "two words" Enter "$end" Enter
    waitFor "typed$end" "status=0" || true
    grep -qF "two words" <<<"$(tmux capture-pane -p -t "typed$end")" || fail "$end: the typed message is not shown"
    grep -qF "${alicePriv:0:16}" <<<"$(tmux capture-pane -p -t "typed$end")" && fail "$end: the pasted key is shown"
    opened="$("$program" decrypt -recipient-priv $bobPriv -sender-pub $alicePub -ciphertext - <"$work/typed$end")"
    [ "$opened" = "Plaintext: two words" ] || fail "$end: the typed message opened as: $opened"
  fi
done

# A line typed after the key, before the message's prompt, is thrown away
# with the rest of what was typed at the hidden prompt: it is not taken as
# the message.
start ahead "stty susp undef; '$program' encrypt -sender-priv - -recipient-pub $bobPub -msg - >'$work/ahead'; echo status=\$?"
if waitFor ahead "Sender's private key:"; then
  tmux send-keys -t ahead "$alicePriv" Enter "typed ahead" Enter
  waitFor ahead "Message (end with Ctrl-Z then Enter):" &&
    tmux send-keys -t ahead "after the prompt" Enter C-z Enter
  waitFor ahead "status=0" || true
  opened="$("$program" decrypt -recipient-priv $bobPriv -sender-pub $alicePub -ciphertext - <"$work/ahead")"
  [ "$opened" = "Plaintext: after the prompt" ] || fail "typing ahead of the message's prompt: the message opened as: $opened"
fi

# Ctrl-C at the prompt ends the program and leaves the terminal echoing.
start interrupted "'$program' encrypt -sender-priv - -recipient-pub $bobPub -msg noon; stty -a >'$work/stty'; echo ended"
if waitFor interrupted "Sender's private key:"; then
  tmux send-keys -t interrupted "abc" C-c
  waitFor interrupted "ended" || true
  grep -Eq '(^| )echo( |$)' "$work/stty" || fail "echo is off after Ctrl-C: $(cat "$work/stty")"
fi

# Plaintext to the console: text as it is, controls escaped, and the note.
sealed="$("$program" encrypt -sender-priv $alicePriv -recipient-pub $bobPub -msg "$(printf 'café \033[2J ok')")"
start shown "'$program' decrypt -recipient-priv $bobPriv -sender-pub $alicePub -ciphertext ${sealed#Ciphertext: }"
if waitFor shown "Plaintext:"; then
  waitFor shown "Note: bytes of the plaintext" || true
  grep -qF 'Plaintext: café \x1b[2J ok' <<<"$(tmux capture-pane -p -t shown)" ||
    fail "the plaintext is not shown escaped: $(tmux capture-pane -p -t shown)"
fi

[ "$failures" -eq 0 ] &&
  echo "console: keys are read unseen, a typed message ends at Ctrl-Z or Ctrl-D then Enter, Ctrl-C leaves echo on, plaintext shows escaped as UTF-16"
exit $((failures > 0))
