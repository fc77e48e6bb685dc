#pragma once

#include <cstddef>
#include <cstdint>

// Code page 437 glyphs for the terminal.
namespace cp437 {

// The Unicode code point shown for a character byte (0x00 and 0xFF show as a blank).
uint32_t code_point(uint8_t ch);
// The glyph as UTF-8, zero-terminated; never a control character.
const char* utf8(uint8_t ch);
// The glyph for a terminal without UTF-8: printable ASCII, '.' where there is no ASCII form.
char ascii(uint8_t ch);
// The character byte whose glyph is the code point, or -1 when code page 437 has none.
// Printable ASCII maps to itself; U+00A0 maps to 0xFF.
int from_code_point(uint32_t cp);

} // namespace cp437
