#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// Bytes written as hex text, as a dump, a C array or a hex string gives them: spaces, tabs,
// line ends, commas and 0x prefixes come between the digits and are passed over.
struct HexText {
    std::vector<uint8_t> bytes;
    // A last digit without its pair: the high digit of one more byte, or -1.
    int high_digit = -1;
    // Characters that are neither digits nor the separators above.
    size_t others = 0;
};
HexText parse_hex_text(std::string_view text);

// The fill's bytes of the block [block_start, ...) from offset on: the pattern repeated from
// the block's start, the last repetition cut where the block ends.
void fill_bytes(std::span<const uint8_t> pattern, uint64_t block_start, uint64_t offset,
                uint8_t* out, size_t count);
