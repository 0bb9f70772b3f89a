# fish completion for quorvaline: the command words, then each command's
# options (with one dash, as its option listing shows them), leaving out those
# already given. An option's value (a key, a message or -) is not completed.

function __quorvaline_options
    set -l words (commandline -opc)
    set -l current (commandline -ct)
    set -l options
    switch $words[2]
        case encrypt
            set options -sender-priv "Sender's Private Key (Hex)" \
                -recipient-pub "Recipient's Public Key (Hex)" -msg "Message to encrypt"
        case decrypt
            set options -recipient-priv "Recipient's Private Key (Hex)" \
                -sender-pub "Sender's Public Key (Hex)" -ciphertext "Ciphertext (Hex)"
        case '*'
            return
    end
    set -l previous $words[-1]
    for option in $options[1 3 5]
        if test "$previous" = $option -o "$previous" = -$option
            return
        end
    end
    if test -n "$current"; and not string match -q -- '-*' $current
        return
    end
    for i in 1 3 5
        set -l given
        for word in $words[3..-1]
            set -l name (string split -m 1 = -- $word)[1]
            if test "$name" = $options[$i] -o "$name" = -$options[$i]
                set given yes
            end
        end
        test -z "$given"; and printf '%s\t%s\n' $options[$i] $options[(math $i + 1)]
    end
end

complete -c quorvaline -f
complete -c quorvaline -n 'test (count (commandline -opc)) -eq 1' -a 'keygen encrypt decrypt'
complete -c quorvaline -n 'test (count (commandline -opc)) -gt 1' -a '(__quorvaline_options)'
