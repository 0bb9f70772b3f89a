# bash completion for quorvaline: the command words, then each command's
# options (with one dash, as its option listing shows them), leaving out those
# already given. An option's value (a key, a message or -) is not completed.

_quorvaline() {
  local cur="${COMP_WORDS[COMP_CWORD]}"
  local prev="${COMP_WORDS[COMP_CWORD - 1]}"
  COMPREPLY=()
  if [ "$COMP_CWORD" -eq 1 ]; then
    mapfile -t COMPREPLY < <(compgen -W "keygen encrypt decrypt" -- "$cur")
    return
  fi

  local options
  case "${COMP_WORDS[1]}" in
    encrypt) options="-sender-priv -recipient-pub -msg" ;;
    decrypt) options="-recipient-priv -sender-pub -ciphertext" ;;
    *) return ;;
  esac
  local option
  for option in $options; do
    [ "$prev" = "$option" ] || [ "$prev" = "-$option" ] && return
  done
  [ -z "$cur" ] || [ "${cur:0:1}" = "-" ] || return

  local remaining="" word given
  for option in $options; do
    given=""
    for word in "${COMP_WORDS[@]:2:COMP_CWORD-2}"; do
      [ "${word%%=*}" = "$option" ] || [ "${word%%=*}" = "-$option" ] && given=yes
    done
    [ -z "$given" ] && remaining+=" $option"
  done
  mapfile -t COMPREPLY < <(compgen -W "$remaining" -- "$cur")
}

complete -F _quorvaline quorvaline
