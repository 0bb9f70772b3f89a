#!/usr/bin/env bash
# While the program waits on standard input for a private key, another
# process of the same unprivileged user cannot read its environment, and its
# core size limit is 0. A process of that user that did not protect itself
# (cat) is read the same way first, to show that the reading would work.
# Run as root, the test runs both as the user nobody. In a cross build the
# program runs under the emulator given after it, and is that process.
#   protection_test.sh PROGRAM [EMULATOR...]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/shell.sh"
chmod 755 "$work"
cp "$1" "$work/quorvaline"
shift
# The emulator's folders (a root of libraries) are copied beside the
# program, where the user nobody can read them, whoever's folder the build
# is in.
emulator=()
for word in "$@"; do
  if [ -d "$word" ]; then
    cp -a "$word" "$work/emulator-root-${#emulator[@]}"
    word="$work/emulator-root-${#emulator[@]}"
  fi
  emulator+=("$word")
done
as=()
if [ "$(id -u)" -eq 0 ]; then
  as=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
fi
pids=()
cleanup() {
  exec 3>&- 2>/dev/null || true
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# Opened for reading and writing, the FIFO does not block, and keeps a writer
# so that the programs wait on it.
mkfifo -m 666 "$work/stdin"
exec 3<>"$work/stdin"

# Starts the command, as the user, reading the FIFO; sets `pid` once the
# process is asleep in the command itself (its command line begins with the
# command's words up to the first option).
start() {
  local begins=""
  local word
  for word in "$@"; do
    [[ "$word" == -* ]] && break
    begins+="$word "
  done
  "${as[@]}" env SECRET_IN_ENVIRONMENT=1 "$@" <"$work/stdin" >/dev/null 2>&1 &
  pid=$!
  pids+=("$pid")
  # Up to a minute: a program under an emulator on a busy machine starts slowly.
  for _ in $(seq 1200); do
    if [ "$(cut -d' ' -f3 "/proc/$pid/stat" 2>/dev/null)" = S ] &&
      [[ "$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)" == "$begins"* ]]; then
      return 0
    fi
    sleep 0.05
  done
  fail "$1 did not start waiting on standard input"
}

start cat -
"${as[@]}" cat "/proc/$pid/environ" 2>/dev/null | tr '\0' '\n' | grep -q '^SECRET_IN_ENVIRONMENT=1$' ||
  fail "the same user cannot read an unprotected process's environment, so the test shows nothing"

start "${emulator[@]}" "$work/quorvaline" decrypt -recipient-priv - \
  -sender-pub 8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a -ciphertext 00
if "${as[@]}" cat "/proc/$pid/environ" >/dev/null 2>&1; then
  fail "another process of the same user read /proc/$pid/environ of the program"
fi
grep -Eq '^Max core file size +0 +0 ' "/proc/$pid/limits" ||
  fail "the program's core size limit is not 0: $(grep 'core file' "/proc/$pid/limits")"
echo "protection: the program's memory is closed to its own user, and it dumps no core"
