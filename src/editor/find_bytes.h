#pragma once

#include <cstddef>
#include <cstdint>

// The first index at which needle (1 to 36 bytes) lies wholly inside hay, or -1. With
// fold set, a-z compare equal to A-Z on both sides; no other byte folds.
ptrdiff_t find_bytes(const uint8_t* hay, size_t hay_length, const uint8_t* needle, size_t length,
                     bool fold);

// The same without the processor-specific paths, so that both can be tested anywhere.
ptrdiff_t find_bytes_generic(const uint8_t* hay, size_t hay_length, const uint8_t* needle,
                             size_t length, bool fold);
