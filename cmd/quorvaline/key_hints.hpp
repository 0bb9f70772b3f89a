// Why a key text given to a command failed to decode, in words that advise
// what fits what was given: a file's name given as the value is advised to
// come on standard input instead. A private key's characters are never
// shown.
#pragma once

#include <string>
#include <string_view>

#include "engine.hpp"
#include "key_input.hpp"

// Why a key text failed to decode with `code`: `value` is the option's
// value, `option` the name of the private key's option, `key` the text read
// for it.
std::string privateKeyFailure(engine::ErrorCode code, std::string_view option,
                              std::string_view value, const PrivateKeyText& key);
std::string publicKeyFailure(engine::ErrorCode code, std::string_view value);
