/*
 * Keeps the single mutable copy of the colour block in static storage and hands out a raw pointer
 * to it, so writers change the shared bytes directly.
 */
#include "config/attributes.h"

#include <array>

namespace {

using Block = std::array<uint8_t, attr::block_size>;

constexpr Block defaults = {'A',  'T',  'T',  'R',  'S',  ':',  0x17, 0x97,
                            0x9E, 0x1E, 0x4F, 0xCF, 0x71, 0x79, 0x70};
Block block = defaults;

constexpr const char* names[attr::block_size] = {"",           "",
                                                 "",           "",
                                                 "",           "",
                                                 "Normal Hex", "Normal ASCII",
                                                 "Change Hex", "Change ASCII",
                                                 "Cursor Hex", "Cursor ASCII",
                                                 "Block Hex",  "Block ASCII",
                                                 "Status Bar"};

} // namespace

uint8_t* attribute_block() {
    return block.data();
}

// Copies into the same storage, so pointers taken earlier stay valid and see the defaults.
void reset_attribute_block() {
    block = defaults;
}

// An index outside 0 to 14 gives an empty string rather than null.
const char* attribute_name(int index) {
    return index >= 0 && index < attr::block_size ? names[index] : "";
}
