#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A number to search for, as typed into the Alt+N box: a type (u8-u64, s8-s64, f32, f64,
// with le or be; little-endian when left out) and a value ("u32le 0x12345678", "s16be -5",
// "f32be 3.42", "f64le 2.5e-3~1e-4").
struct NumberQuery {
    int size = 0;
    bool is_float = false;
    bool big_endian = false;
    // The bytes in file order, and the bits of them a match must have (all, but for a float
    // within a tolerance: the bits every value in the range shares).
    uint8_t bytes[8] = {};
    uint8_t mask[8] = {};
    // A float within a tolerance: the bytes are a filter, the value decides.
    bool ranged = false;
    double low = 0, high = 0;

    // Whether the size bytes at `at` hold a match.
    bool Accepts(const uint8_t* at) const;
};

// The query of the text, or the words that refuse it (empty on success).
std::string parse_number_query(const char* text, NumberQuery* query);
