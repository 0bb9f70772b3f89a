#!/usr/bin/env bash
# The bash, zsh and fish completions, as one table of command lines (the last
# word is the one being completed) and the words each shell offers. bash's
# function is called with the line's words; zsh completes the line in a real
# interactive shell through zpty; fish answers `complete -C`. Then the same
# for what the program itself says: every command of its usage summary, each
# command's options as the summary gives them, and fish's description of each
# option as the command's listing words it, so that a command or an option
# added to the program fails here until every completion offers it.
#   completion_test.sh BASH_FILE ZSH_FILE FISH_FILE PROGRAM...
set -u
bashFile="$1" zshFile="$2" fishFile="$3"
shift 3
program=("$@")
here="$(dirname "${BASH_SOURCE[0]}")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# line|offered words, in any order
cases=(
  "quorvaline |keygen encrypt decrypt"
  "quorvaline e|encrypt"
  "quorvaline de|decrypt"
  "quorvaline k|keygen"
  "quorvaline x|"
  "quorvaline encrypt |-sender-priv -recipient-pub -msg"
  "quorvaline encrypt -|-sender-priv -recipient-pub -msg"
  "quorvaline encrypt -r|-recipient-pub"
  "quorvaline decrypt -r|-recipient-priv"
  "quorvaline decrypt -c|-ciphertext"
  "quorvaline encrypt -sender-priv |"
  "quorvaline encrypt --msg |"
  "quorvaline encrypt -sender-priv abc -|-recipient-pub -msg"
  "quorvaline decrypt --ciphertext=00 -sender-pub k |-recipient-priv"
  "quorvaline keygen |"
  "quorvaline encrypt x|"
)

sorted() { tr ' ' '\n' | sed '/^$/d' | sort | tr '\n' ' '; }

# The usage summary's lines, "COMMAND -OPTION <VALUE>...", one a command.
usage="$("${program[@]}" | sed -n 's/^  quorvaline //p')"
[ -n "$usage" ] || { echo "FAIL: no usage summary from ${program[*]}"; exit 1; }
commands="$(cut -d ' ' -f 1 <<<"$usage" | tr '\n' ' ')"
cases+=("quorvaline |$commands")
while read -r command words; do
  options="$(tr ' ' '\n' <<<"$words" | grep '^-' | tr '\n' ' ')"
  cases+=("quorvaline $command -|$options")
done <<<"$usage"

source "$bashFile"
offeredByBash() {
  read -r -a COMP_WORDS <<<"$1"
  [[ "$1" == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  _quorvaline
  echo "${COMPREPLY[*]}"
}

lines=()
for c in "${cases[@]}"; do lines+=("${c%|*}"); done
# Each shell keeps what it would write under its own home in the work folder.
mkdir -p "$work/home"
shellEnvironment=(env HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
  XDG_DATA_HOME="$work/home/.local/share" XDG_CACHE_HOME="$work/home/.cache")
mkdir "$work/zsh"
cp "$zshFile" "$work/zsh/_quorvaline"
"${shellEnvironment[@]}" zsh -f "$here/completion_zsh.zsh" "$work/zsh" "${lines[@]}" >"$work/zsh.txt"
"${shellEnvironment[@]}" fish --no-config -c 'source $argv[1]; for line in $argv[2..-1]
  printf "%s\t%s\n" $line (string join -- " " (complete -C $line | string replace -r -- "\t.*" ""))
end' "$fishFile" "${lines[@]}" >"$work/fish.txt"

failures=0
for c in "${cases[@]}"; do
  line="${c%|*}"
  wanted="$(sorted <<<"${c#*|}")"
  for shell in bash zsh fish; do
    case "$shell" in
      bash) got="$(offeredByBash "$line" | sorted)" ;;
      zsh) got="$(awk -F '\t' -v l="$line" '$1 == l { print $2; exit }' "$work/zsh.txt" | sorted)" ;;
      fish) got="$(awk -F '\t' -v l="$line" '$1 == l { print $2; exit }' "$work/fish.txt" | sorted)" ;;
    esac
    if [ "$got" != "$wanted" ]; then
      echo "FAIL: $shell, '$line': offered '$got', wanted '$wanted'"
      failures=$((failures + 1))
    fi
  done
done
[ "$(wc -l <"$work/zsh.txt")" -eq "${#cases[@]}" ] || { echo "FAIL: zsh answered $(wc -l <"$work/zsh.txt") lines"; failures=$((failures + 1)); }

# fish describes each option in the words of the command's listing
# ("  -NAME string" and then "    \tWORDS").
described=0
while read -r command words; do
  [[ "$words" == *-* ]] || continue
  listing="$("${program[@]}" "$command" -h 2>&1 >/dev/null |
    awk 'NR > 1 && /^  -/ { name = substr($1, 2) } /^    \t/ { sub(/^    \t/, ""); print "-" name "\t" $0 }' | sort)"
  offered="$("${shellEnvironment[@]}" fish --no-config -c 'source $argv[1]; complete -C $argv[2]' \
    "$fishFile" "quorvaline $command -" | sort)"
  if [ -z "$listing" ] || [ "$offered" != "$listing" ]; then
    echo "FAIL: fish describes the options of $command as"
    echo "$offered"
    echo "but its listing says"
    echo "$listing"
    failures=$((failures + 1))
  fi
  described=$((described + 1))
done <<<"$usage"

if [ "$failures" -ne 0 ]; then
  echo "$failures completion cases failed"
  exit 1
fi
echo "completion: bash, zsh and fish offer the same words in all ${#cases[@]} cases, and fish the listing's words for the options of $described commands"
