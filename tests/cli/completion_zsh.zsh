# Completes each command line given after FOLDER in a real interactive zsh,
# run through zpty with compinit and the completion function _quorvaline from
# FOLDER, and prints "LINE\tCANDIDATES" for each. compadd is wrapped to
# report what it was asked to offer, between \x01 and \x02, and Tab's widget
# writes \x03 once completion has finished: the next keys are sent only then,
# because zsh completes differently while keys are waiting to be read.
#   zsh -f completion_zsh.zsh FOLDER LINE...
zmodload zsh/zpty
folder=$1
shift
dump=$(mktemp)
zpty shell zsh -f -i
zpty -w shell "PS1='> '; fpath=($folder \$fpath); autoload -Uz compinit; compinit -u -d $dump"
zpty -w shell 'compadd() { local -a got; builtin compadd -O got "$@"; builtin compadd "$@";'\
' print -rn -- $'"'"'\x01'"'"'"${(j: :)got}"$'"'"'\x02'"'"' }'
zpty -w shell '_completeAndReport() { _main_complete; print -rn -- $'"'"'\x03'"'"' };'\
' zle -C complete-and-report complete-word _completeAndReport; bindkey "^I" complete-and-report'
zpty -w shell "print -r -- READY'<'"
zpty -r shell output '*READY<*'
for line in "$@"; do
  zpty -n -w shell "$line"$'\t'
  zpty -r shell output "*"$'\x03'"*"
  completed=$output
  zpty -n -w shell $'\C-u'"print -r -- DONE'<'"$'\n'
  zpty -r shell output '*DONE<*'
  offered=""
  [[ $completed == *$'\x01'*$'\x02'* ]] && offered=${${completed##*$'\x01'}%%$'\x02'*}
  print -r -- "$line"$'\t'"$offered"
done
zpty -d shell
rm -f $dump
