/*
 * Holds two sample files as exact bytes and turns blocks, C strings and folders into values that
 * the suites can compare.
 */
#pragma once

// What both configuration-file suites read their cases with.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "config/attributes.h"

namespace config_cases {

using Bytes = std::vector<uint8_t>;

// Both samples share the first six bytes and differ in each of the other nine, so a file that
// mixes them equals neither.
inline const Bytes defaults = {'A',  'T',  'T',  'R',  'S',  ':',  0x17, 0x97,
                               0x9E, 0x1E, 0x4F, 0xCF, 0x71, 0x79, 0x70};
inline const Bytes custom = {'A',  'T',  'T',  'R',  'S',  ':',  0x01, 0x02,
                             0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x1F};

inline Bytes block_of(const uint8_t* block) {
    return Bytes(block, block + attr::block_size);
}

// Takes ownership of the text, which must come from malloc or be null.
inline std::string free_string(char* text) {
    std::string s = text ? text : "<null>";
    std::free(text);
    return s;
}

inline std::vector<std::string> names_in(const std::string& path) {
    std::vector<std::string> names;
    std::error_code error;
    // A folder that cannot be opened gives an empty list; the order is unspecified.
    for (const auto& entry : std::filesystem::directory_iterator(path, error))
        names.push_back(entry.path().filename().string());
    return names;
}

} // namespace config_cases
