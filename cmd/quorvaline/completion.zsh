#compdef quorvaline
# zsh completion for quorvaline: the command words, then each command's
# options (with one dash, as its option listing shows them), leaving out those
# already given. An option's value (a key, a message or -) is not completed.

local -a options remaining
if (( CURRENT == 2 )); then
  compadd -- keygen encrypt decrypt
  return
fi
case $words[2] in
  encrypt) options=(-sender-priv -recipient-pub -msg) ;;
  decrypt) options=(-recipient-priv -sender-pub -ciphertext) ;;
  *) return 1 ;;
esac
local previous=$words[CURRENT-1] option word
for option in $options; do
  [[ $previous == $option || $previous == -$option ]] && return 1
done
for option in $options; do
  for word in $words[3,CURRENT-1]; do
    [[ ${word%%=*} == $option || ${word%%=*} == -$option ]] && continue 2
  done
  remaining+=($option)
done
compadd -- $remaining
