#pragma once

#include <cstddef>
#include <cstdint>

// CRC-32 (IEEE 802.3, reflected, as zlib's crc32) and Adler-32, for systems without zlib.
// Each takes the value so far (0 and 1 to start) and returns it with count more bytes.
uint32_t crc32_update(uint32_t crc, const uint8_t* bytes, size_t count);
uint32_t adler32_update(uint32_t adler, const uint8_t* bytes, size_t count);
