#include "util/shown_text.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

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

// Calls shown(byte, raw) for every byte: raw when it may pass as it is.
template <typename Sink> void classify(const char* text, size_t length, bool utf8, Sink shown) {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text);
    for (size_t i = 0; i < length;) {
        const uint8_t b = bytes[i];
        if (b >= 0x20 && b < 0x7F) {
            shown(b, true);
            ++i;
        } else if (b < 0x80) {
            shown(b, false);
            ++i;
        } else if (!utf8) {
            // A Latin-1 style code page: 0x80..0x9F are the 8-bit controls.
            shown(b, b >= 0xA0);
            ++i;
        } else if (size_t n = utf8_sequence(bytes + i, length - i)) {
            for (size_t k = 0; k < n; ++k) shown(bytes[i + k], true);
            i += n;
        } else {
            shown(b, false);
            ++i;
        }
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
    classify(text, length, utf8, [&out](uint8_t b, bool raw) {
        if (raw) {
            out += static_cast<char>(b);
        } else {
            out += "\\x";
            out += digits[b >> 4];
            out += digits[b & 0x0F];
        }
    });
    return out;
}

std::string escaped_text(const char* text) {
    return escaped_text(text, std::strlen(text), locale_wants_utf8());
}

std::string dotted_text(const char* text, bool utf8) {
    std::string out;
    classify(text, std::strlen(text), utf8,
             [&out](uint8_t b, bool raw) { out += raw ? static_cast<char>(b) : '.'; });
    return out;
}

std::string dotted_text(const char* text) {
    return dotted_text(text, locale_wants_utf8());
}
