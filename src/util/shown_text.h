#pragma once

#include <cstddef>
#include <string>

// Names and arguments from outside (a file name, a command-line word) as they may be
// printed to a terminal, or into a file that someone will show on one. Control characters
// (C0, DEL, C1, and where the locale is UTF-8 bytes that do not form UTF-8) never pass raw:
// a name made of escape sequences could set the title, the clipboard or wipe the screen.
// Nor, in UTF-8, do the characters that show nothing but reorder or hide what is around
// them (bidirectional controls, zero-width characters, line and paragraph separators):
// "abc<U+202E>txt.exe" would read as "abcexe.txt". A name without such bytes comes back
// as it was.

// Whether the locale asks for UTF-8 (the first of LC_ALL, LC_CTYPE, LANG that is set).
bool locale_wants_utf8();

// Each control byte as \xNN, each invisible character as \uNNNN (lower-case hex digits).
std::string escaped_text(const char* text, size_t length, bool utf8);
std::string escaped_text(const char* text);

// Each control byte and invisible character as '.', as the print dump shows bytes.
std::string dotted_text(const char* text, bool utf8);
std::string dotted_text(const char* text);

// A name as the console's cells show it (code page 437 glyphs): in UTF-8 each character
// as its glyph where code page 437 has one, else '?'; invisible characters as \uNNNN;
// every other byte (and every byte outside UTF-8) as it was.
std::string glyph_text(const char* text, bool utf8);
std::string glyph_text(const char* text);
