#pragma once

#include <cstdint>

// File offsets and sizes. 64-bit, so files of any size the system can hold are edited;
// arithmetic on them never wraps.
using file_offset = uint64_t;

// The largest size a file can have here: its offsets must fit the system's off_t.
constexpr file_offset max_file_size = INT64_MAX;

// The bytes that file operations move at a time.
constexpr uint32_t chunk_size = 65000;
