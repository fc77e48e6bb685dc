#pragma once

#include <cstdint>
#include <span>
#include <string>

// RFC 4648 base64 with padding, on one line.
std::string base64(std::span<const uint8_t> bytes);
