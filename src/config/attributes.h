#pragma once

#include <cstdint>

// The program's one attribute block: "ATTRS:" and nine PC text attributes, addressed
// everywhere by their byte index.
namespace attr {
constexpr int normal_hex = 6;
constexpr int normal_ascii = 7;
constexpr int change_hex = 8;
constexpr int change_ascii = 9;
constexpr int cursor_hex = 10;
constexpr int cursor_ascii = 11;
constexpr int block_hex = 12;
constexpr int block_ascii = 13;
constexpr int status_bar = 14;
constexpr int block_size = 15;
} // namespace attr

uint8_t* attribute_block();
// Puts the default colours back; for tests and the constructor of the program's state.
void reset_attribute_block();
// The attributes' names, indexed like the block; entries 0 to 5 are empty.
const char* attribute_name(int index);
