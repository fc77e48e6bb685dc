#include <windows.h>

#include <io.h>

#include <cstdlib>
#include <cstring>

#include "platform/save_notes.h"
#include "platform/wide_win32.h"

namespace platform {

std::vector<std::string> names_in(const std::string& folder, const char* prefix,
                                  const char* suffix) {
    std::vector<std::string> names;
    const char* separator =
        folder.empty() || folder.back() == '/' || folder.back() == '\\' ? "" : "\\";
    const std::string pattern = folder + separator + prefix + "*" + suffix;
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW(system_path(pattern.c_str()).c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(folder + separator + narrowed(std::wstring(found.cFileName)));
    } while (FindNextFileW(h, &found));
    FindClose(h);
    return names;
}

// A link or junction is not followed. The owner is not compared: the folders searched are
// the user's own or the user's temporary folder, which other users cannot write.
FILE* open_own_file(const char* name) {
    const DWORD attributes = GetFileAttributesW(system_path(name).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)))
        return nullptr;
    return open_wide(name, "rb");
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
    const std::wstring wide = widened(name);
    if (wide.empty()) return {};
    const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (size == 0) return {};
    std::wstring full(size, L'\0');
    const DWORD n = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
    if (n == 0 || n >= size) return {};
    full.resize(n);
    return narrowed(full);
}

} // namespace platform
