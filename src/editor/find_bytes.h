#pragma once

#include <cstddef>
#include <cstdint>

// The first index at which needle (1 to 36 bytes) lies wholly inside hay, or -1. With
// fold set, hay and needle are compared with a-z taken as A-Z (no other byte folds);
// hay is then overwritten with its folded form.
ptrdiff_t find_bytes(uint8_t* hay, size_t hay_length, const uint8_t* needle, size_t length,
                     bool fold);

// a-z as A-Z in place; every other byte kept.
void fold_ascii(uint8_t* bytes, size_t count);
