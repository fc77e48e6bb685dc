/*
 * Reads bytes out of hex typed as text, and repeats a byte pattern over a block.
 */
#include "editor/tools/hex_text.h"

namespace {

int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool separator(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',';
}

} // namespace

// high_digit holds a digit waiting for its partner, or -1. Separators do not reset it, so "4 D"
// gives 0x4D, and an odd digit at the end is left there for the caller. Characters that are
// neither digit nor separator are only counted.
HexText parse_hex_text(std::string_view text) {
    HexText out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // "0x" only where a byte starts: in "a0x1" the 0 is a low digit.
        if (c == '0' && out.high_digit < 0 && i + 1 < text.size() &&
            (text[i + 1] == 'x' || text[i + 1] == 'X')) {
            ++i;
            continue;
        }
        const int v = digit_value(c);
        if (v < 0) {
            if (!separator(c)) ++out.others;
            continue;
        }
        if (out.high_digit < 0) {
            out.high_digit = v;
        } else {
            out.bytes.push_back(static_cast<uint8_t>(out.high_digit << 4 | v));
            out.high_digit = -1;
        }
    }
    return out;
}

void fill_bytes(std::span<const uint8_t> pattern, uint64_t block_start, uint64_t offset,
                uint8_t* out, size_t count) {
    if (pattern.empty()) return;
    // The pattern is counted from the block's start, so chunks join up: 3 bytes, start 100 and
    // offset 108 begin at index 2.
    size_t at = static_cast<size_t>((offset - block_start) % pattern.size());
    for (size_t i = 0; i < count; ++i) {
        out[i] = pattern[at];
        if (++at == pattern.size()) at = 0;
    }
}
