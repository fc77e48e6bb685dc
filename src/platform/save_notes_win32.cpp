#include <windows.h>

#include <io.h>

#include <cstdlib>
#include <cstring>

#include "platform/save_notes.h"

namespace platform {

std::vector<std::string> names_in(const std::string& folder, const char* prefix,
                                  const char* suffix) {
    std::vector<std::string> names;
    const char* separator =
        folder.empty() || folder.back() == '/' || folder.back() == '\\' ? "" : "\\";
    const std::string pattern = folder + separator + prefix + "*" + suffix;
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA(pattern.c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(folder + separator + found.cFileName);
    } while (FindNextFileA(h, &found));
    FindClose(h);
    return names;
}

// A link or junction is not followed. The owner is not compared: the folders searched are
// the user's own or the user's temporary folder, which other users cannot write.
FILE* open_own_file(const char* name) {
    const DWORD attributes = GetFileAttributesA(name);
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)))
        return nullptr;
    return std::fopen(name, "rb");
}

// No lock here: a save still running in another editor would be offered as cut off, and
// the user chooses.
bool lock_while_open(FILE*) {
    return false;
}

bool locked_elsewhere(FILE*) {
    return false;
}

// A folder's entries reach the disk with the file system's own journal.
void sync_folder_of_name(const char*) {}

std::string full_path_of(const char* name) {
    char full[MAX_PATH * 4];
    const DWORD n = GetFullPathNameA(name, sizeof full, full, nullptr);
    if (n == 0 || n >= sizeof full) return {};
    return full;
}

} // namespace platform
