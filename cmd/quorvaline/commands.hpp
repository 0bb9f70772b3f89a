// The three commands. Each handler writes its result, or the lines of its
// failure, and gives the exit status for main to end the process with.
#pragma once

#include <span>
#include <string_view>

#include "engine.hpp"

int handleKeygen(const engine::Engine& e);
int handleEncrypt(const engine::Engine& e, std::span<const std::string_view> args);
int handleDecrypt(const engine::Engine& e, std::span<const std::string_view> args);
