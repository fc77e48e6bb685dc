#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// What a note about a save in progress needs of the file system, so that a save cut off by
// SIGKILL, a crash or a power cut is found again when the file is next opened. One
// implementation per system.
namespace platform {

// The names in folder ("" for the current one) that begin with prefix and end with suffix,
// each with the folder before it as given.
std::vector<std::string> names_in(const std::string& folder, const char* prefix,
                                  const char* suffix);

// Opens an existing file for reading, but not through a symbolic link and only when it
// belongs to the user running the editor: a note or a work file someone else planted is
// never believed. Null otherwise.
FILE* open_own_file(const char* name);

// Keeps other processes' locked_elsewhere true for the open file until it is closed; false
// where there is no such lock.
bool lock_while_open(FILE* stream);
// True when a process that is still running holds that lock: its save is not cut off.
bool locked_elsewhere(FILE* stream);

// Hands the folder of name (its new and removed entries) to the disk.
void sync_folder_of_name(const char* name);

// The name as a full path from the root; empty when it cannot be told.
std::string full_path_of(const char* name);

} // namespace platform
