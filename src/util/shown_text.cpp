#include "util/shown_text.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "console/cp437.h"

namespace {

bool contains_nocase(const char* text, const char* word) {
    const size_t n = std::strlen(word);
    for (const char* p = text; *p; ++p) {
        size_t i = 0;
        while (i < n && p[i] && (p[i] | 0x20) == (word[i] | 0x20)) ++i;
        if (i == n) return true;
    }
    return false;
}

bool continuation(uint8_t b) {
    return (b & 0xC0) == 0x80;
}

// Length of the well-formed UTF-8 sequence at bytes[0] (a byte above 0x7F), or 0 when it
// is not one or encodes a C1 control (U+0080..U+009F).
size_t utf8_sequence(const uint8_t* bytes, size_t left) {
    const uint8_t b = bytes[0];
    size_t n;
    uint8_t low = 0x80, high = 0xBF; // the range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
        if (b == 0xC2) low = 0xA0; // U+0080..U+009F are the C1 controls
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        if (b == 0xE0) low = 0xA0;  // no overlong forms
        if (b == 0xED) high = 0x9F; // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        if (b == 0xF0) low = 0x90;
        if (b == 0xF4) high = 0x8F; // nothing past U+10FFFF
    } else {
        return 0;
    }
    if (left < n || bytes[1] < low || bytes[1] > high) return 0;
    for (size_t i = 2; i < n; ++i)
        if (!continuation(bytes[i])) return 0;
    return n;
}

uint32_t code_point(const uint8_t* bytes, size_t n) {
    uint32_t cp = bytes[0] & (0xFF >> (n + 1));
    for (size_t i = 1; i < n; ++i) cp = (cp << 6) | (bytes[i] & 0x3F);
    return cp;
}

// Characters that show nothing yet change what is around them: the bidirectional
// controls (a name could read backwards), the zero-width ones (two names could look
// alike) and the line and paragraph separators.
bool invisible(uint32_t cp) {
    return cp == 0x061C || (cp >= 0x200B && cp <= 0x200F) || cp == 0x2028 || cp == 0x2029 ||
           (cp >= 0x202A && cp <= 0x202E) || cp == 0x2060 || (cp >= 0x2066 && cp <= 0x2069) ||
           cp == 0xFEFF;
}

enum class Shown { raw, control_byte, invisible_character };

// Calls shown(bytes, count, how) for every byte or character: a control byte alone, an
// invisible character with all its bytes.
template <typename Sink> void classify(const char* text, size_t length, bool utf8, Sink shown) {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text);
    for (size_t i = 0; i < length;) {
        const uint8_t b = bytes[i];
        size_t n = 1;
        Shown how = Shown::control_byte;
        if (b >= 0x20 && b < 0x7F) {
            how = Shown::raw;
        } else if (b < 0x80) {
        } else if (!utf8) {
            // A Latin-1 style code page: 0x80..0x9F are the 8-bit controls.
            if (b >= 0xA0) how = Shown::raw;
        } else if (size_t length_here = utf8_sequence(bytes + i, length - i)) {
            n = length_here;
            how = invisible(code_point(bytes + i, n)) ? Shown::invisible_character : Shown::raw;
        }
        shown(bytes + i, n, how);
        i += n;
    }
}

} // namespace

bool locale_wants_utf8() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return contains_nocase(value, "utf-8") || contains_nocase(value, "utf8");
    }
    return false;
}

std::string escaped_text(const char* text, size_t length, bool utf8) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(length);
    classify(text, length, utf8, [&out](const uint8_t* bytes, size_t n, Shown how) {
        if (how == Shown::raw) {
            out.append(reinterpret_cast<const char*>(bytes), n);
        } else if (how == Shown::control_byte) {
            out += "\\x";
            out += digits[bytes[0] >> 4];
            out += digits[bytes[0] & 0x0F];
        } else {
            const uint32_t cp = code_point(bytes, n);
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4) out += digits[(cp >> shift) & 0x0F];
        }
    });
    return out;
}

std::string escaped_text(const char* text) {
    return escaped_text(text, std::strlen(text), locale_wants_utf8());
}

std::string dotted_text(const char* text, bool utf8) {
    std::string out;
    classify(text, std::strlen(text), utf8, [&out](const uint8_t* bytes, size_t n, Shown how) {
        if (how == Shown::raw)
            out.append(reinterpret_cast<const char*>(bytes), n);
        else
            out += '.';
    });
    return out;
}

std::string dotted_text(const char* text) {
    return dotted_text(text, locale_wants_utf8());
}

std::string glyph_text(const char* text, bool utf8) {
    std::string out;
    classify(text, std::strlen(text), utf8, [&out](const uint8_t* bytes, size_t n, Shown how) {
        if (how == Shown::invisible_character) {
            out += escaped_text(reinterpret_cast<const char*>(bytes), n, true);
        } else if (n == 1) {
            out += static_cast<char>(bytes[0]);
        } else {
            const int glyph = cp437::from_code_point(code_point(bytes, n));
            out += glyph > 0 ? static_cast<char>(glyph) : '?';
        }
    });
    return out;
}

std::string glyph_text(const char* text) {
    return glyph_text(text, locale_wants_utf8());
}
