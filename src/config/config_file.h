#pragma once

#include <cstdint>

// The configuration file that stands beside the program and holds the attribute block.
// Returns a heap copy of the path (free with std::free), or null when none can be formed.
char* config_path_for(const char* program_path);
// Reads the file into the block when it holds a valid one; anything else leaves it alone.
void read_attribute_file(const char* path, uint8_t* block);
// Writes the 15 bytes of the block; 0 when all of them reached the file, -1 otherwise.
// A failed write leaves an earlier file as it was.
int write_attribute_file(const char* path, const uint8_t* block);
