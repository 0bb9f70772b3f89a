// The three commands. Each handler returns only when its command succeeded;
// on any failure it writes its line to standard error and ends the process.
#pragma once

#include <span>
#include <string_view>

#include "engine.hpp"

void handleKeygen(const engine::Engine& e);
void handleEncrypt(const engine::Engine& e, std::span<const std::string_view> args);
void handleDecrypt(const engine::Engine& e, std::span<const std::string_view> args);
