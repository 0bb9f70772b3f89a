// Each command's options, defined here once: the option parser, the listing
// of a command's options and the usage summary are made from these tables,
// and a test holds the shell completions and the manual to them.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "options.hpp"

namespace encrypt_options {
inline constexpr OptionDefinition kSenderPriv{"sender-priv", "Sender's Private Key (Hex)",
                                              OptionValue::kPrivateKey};
inline constexpr OptionDefinition kRecipientPub{"recipient-pub", "Recipient's Public Key (Hex)",
                                                OptionValue::kPublicKey};
inline constexpr OptionDefinition kMsg{"msg", "Message to encrypt", OptionValue::kMessage};
inline constexpr std::array kAll{kSenderPriv, kRecipientPub, kMsg};
}  // namespace encrypt_options

namespace decrypt_options {
inline constexpr OptionDefinition kRecipientPriv{"recipient-priv", "Recipient's Private Key (Hex)",
                                                 OptionValue::kPrivateKey};
inline constexpr OptionDefinition kSenderPub{"sender-pub", "Sender's Public Key (Hex)",
                                             OptionValue::kPublicKey};
inline constexpr OptionDefinition kCiphertext{"ciphertext", "Ciphertext (Hex)",
                                              OptionValue::kSealedText};
inline constexpr std::array kAll{kRecipientPriv, kSenderPub, kCiphertext};
}  // namespace decrypt_options

inline constexpr CommandOptions kEncryptOptions{"encrypt", encrypt_options::kAll};
inline constexpr CommandOptions kDecryptOptions{"decrypt", decrypt_options::kAll};

// Every command, in the order the usage summary gives them; keygen takes no
// options.
inline constexpr std::array kCommands{CommandOptions{"keygen", {}}, kEncryptOptions,
                                      kDecryptOptions};

// What the usage summary calls a value of this kind.
std::string_view placeholderOf(OptionValue value);

// "Usage:" and a line for each command with its options, in their order,
// naming the program "quorvaline" whatever it was started as.
std::string usageSummary();
