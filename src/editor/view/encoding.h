#pragma once

#include <cstdint>

// What the character pane shows the bytes as, and what typed characters enter.
enum class Encoding : uint8_t { cp437, ascii, latin1, ebcdic };

// The name shown on the page; the settings file keeps it too.
const char* encoding_name(Encoding encoding);
// The encoding Alt+E goes to after this one.
Encoding next_encoding(Encoding encoding);
// The code page 437 character a cell shows for the byte: the byte itself in code page 437,
// '.' for what the encoding has no glyph for here (its control codes, characters code
// page 437 cannot show).
uint8_t shown_glyph(Encoding encoding, uint8_t byte);
// The byte a typed key enters in the character pane (key code: a code page 437 character,
// sign-extended above 0x7F), or -1 for none. Code page 437 and ASCII take the characters
// up to 0x7F only; ISO-8859-1 and EBCDIC take every character they have.
int typed_byte(Encoding encoding, uint16_t code);
// Whether the character pane takes typed characters above 0x7F (ISO-8859-1, EBCDIC).
constexpr bool typed_above_7f(Encoding encoding) {
    return encoding == Encoding::latin1 || encoding == Encoding::ebcdic;
}
