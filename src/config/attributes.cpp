#include "config/attributes.h"

#include <cstring>

namespace {
constexpr uint8_t defaults[attr::block_size] = {'A',  'T',  'T',  'R',  'S',  ':',  0x17, 0x97,
                                                0x9E, 0x1E, 0x4F, 0xCF, 0x71, 0x79, 0x70};
uint8_t block[attr::block_size] = {'A',  'T',  'T',  'R',  'S',  ':',  0x17, 0x97,
                                   0x9E, 0x1E, 0x4F, 0xCF, 0x71, 0x79, 0x70};
} // namespace

uint8_t* attribute_block() {
    return block;
}

void reset_attribute_block() {
    std::memcpy(block, defaults, sizeof block);
}
