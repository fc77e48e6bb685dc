/*
 * Supplies repeatable bytes, serves them to checksum_pass by offset and joins the resulting lines
 * into one string to compare.
 */
#pragma once

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "editor/tools/checksum_pass.h"

// What the checksum suites share: data, a reader over it, and the box's lines as text.
inline std::vector<uint8_t> random_bytes(size_t n, uint32_t seed) {
    std::mt19937 gen(seed);
    std::vector<uint8_t> v(n);
    for (uint8_t& b : v) b = static_cast<uint8_t>(gen());
    return v;
}

// The reader keeps a reference, so the vector must outlive it. A read over the end is cut short:
// of 1000 bytes, offset 900 and count 200 give 100, and offset 1000 gives 0.
inline ReadAt read_from(const std::vector<uint8_t>& data) {
    return [&data](uint64_t offset, uint8_t* buffer, size_t count) -> int64_t {
        if (offset >= data.size()) return 0;
        const size_t n = std::min<size_t>(count, data.size() - static_cast<size_t>(offset));
        std::memcpy(buffer, data.data() + offset, n);
        return static_cast<int64_t>(n);
    };
}

inline std::string lines_text(const SumValues& v) {
    std::string out;
    for (const SumLine& l : sum_lines(v)) out += std::string(l.name) + " " + l.value + "\n";
    return out;
}
