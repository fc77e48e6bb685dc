#pragma once

#include <cstdint>
#include <span>
#include <string>

// The forms a block is copied to the system clipboard in.
enum class TextForm : uint8_t {
    hex,     // "4D 5A 90 00", 16 bytes a line
    c_array, // a C array of 0x4d, ... with its length
    base64,  // one line, with padding
    text,    // the bytes as they are
};

// How many characters format_text makes of count bytes, without making them: a block too
// long for the clipboard is refused before it is read.
uint64_t text_length(TextForm form, uint64_t count);
std::string format_text(TextForm form, std::span<const uint8_t> bytes);
