#pragma once

#include <cstdint>

// The configuration file that holds the attribute block.

// The file beside the program: its path with the last three characters replaced by
// "cfg". Returns a heap copy of the path (free with std::free), or null when none can be
// formed. The same holds for every path returned below.
char* config_path_for(const char* program_path);
// The user's own file: $XDG_CONFIG_HOME/nibla32/nibla32.cfg, or
// ~/.config/nibla32/nibla32.cfg when the variable is unset or not absolute; null when no
// home folder is known.
char* user_config_path();
// Where the colours are stored: the user's own file (on Windows, beside the program; and
// there too when no home folder is known).
char* settings_path_for(const char* program_path);
// Reads the file at store_path when it exists, else the one beside the program.
void read_settings(const char* store_path, const char* program_path, uint8_t* block);
// Reads the file into the block when it holds a valid one; anything else leaves it alone.
void read_attribute_file(const char* path, uint8_t* block);
// Writes the 15 bytes of the block; 0 when all of them reached the file, -1 otherwise.
// A failed write leaves an earlier file as it was. An existing file that is read-only or
// that we may not write is left alone (-1); a written one keeps its owner, group and mode.
int write_attribute_file(const char* path, const uint8_t* block);
// Creates the missing folders above the path (mode 0700); 0 when they all exist.
int make_parent_folders(const char* path);
// Creates the missing folders of the path (mode 0700), then writes as above.
int store_attribute_file(const char* path, const uint8_t* block);
