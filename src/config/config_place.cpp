#include <cstdlib>
#include <cstring>

#include "config/config_file.h"
#include "platform/file_io.h"
#include "platform/process.h"
#include "util/heap_text.h"

namespace {

// The program's own path with its last three characters replaced by "cfg". A POSIX
// program has no ".exe", so a name without a '.' gets ".cfg" appended instead, and so
// does a name that already ends in "cfg", which would otherwise name the program itself.
char* config_name_for(const char* program) {
    size_t n = std::strlen(program);
    const char* last = std::strrchr(program, '/');
    const char* base = last ? last + 1 : program;
    size_t base_length = std::strlen(base);
    if (base_length == 0) return nullptr;
    char* name = heap_copy(program, n, 4);
    if (!name) return nullptr;
    bool replace =
        std::strchr(base, '.') && base_length >= 3 && std::strcmp(program + n - 3, "cfg") != 0;
    if (replace)
        std::memcpy(name + n - 3, "cfg", 4);
    else
        std::memcpy(name + n, ".cfg", 5);
    return name;
}

// Joins the parts into one heap string.
char* joined(const char* a, const char* b, const char* c) {
    size_t la = std::strlen(a), lb = std::strlen(b), lc = std::strlen(c);
    char* text = static_cast<char*>(std::malloc(la + lb + lc + 1));
    if (!text) return nullptr;
    std::memcpy(text, a, la);
    std::memcpy(text + la, b, lb);
    std::memcpy(text + la + lb, c, lc + 1);
    return text;
}

#ifndef _WIN32
bool is_absolute(const char* path) {
    return path && path[0] == '/';
}
#endif

#ifdef _WIN32
// How much of a path is its root: "C:\", or "\\server\share\" (and "\\?\" before either).
size_t windows_root_length(const char* path) {
    auto separator = [](char c) { return c == '\\' || c == '/'; };
    size_t at = 0;
    bool unc = false;
    if (std::strncmp(path, "\\\\?\\", 4) == 0) {
        at = 4;
        unc = std::strncmp(path + at, "UNC\\", 4) == 0;
        if (unc) at += 4;
    }
    if (!unc) {
        if (path[at] && path[at + 1] == ':') return separator(path[at + 2]) ? at + 3 : at + 2;
        if (!(separator(path[at]) && separator(path[at + 1]))) return at + 1;
        at += 2;
    }
    // The server's name and the share's.
    size_t parts = 0;
    for (; path[at]; ++at)
        if (separator(path[at]) && ++parts == 2) return at + 1;
    return at;
}
#endif

} // namespace

char* config_path_for(const char* program_path) {
    char* program = platform::program_path(program_path);
    if (!program) return nullptr;
    char* name = config_name_for(program);
    std::free(program);
    return name;
}

#ifdef _WIN32
// The user's roaming settings, as Windows keeps them: %APPDATA%\nibla32\nibla32.cfg.
char* user_config_path() {
    char* folder = platform::user_settings_folder();
    if (!folder) return nullptr;
    char* path = joined(folder, "\\nibla32\\", "nibla32.cfg");
    std::free(folder);
    return path;
}
#else
char* user_config_path() {
    // A relative XDG_CONFIG_HOME is to be ignored, as the base directory rules say.
    const char* config_home = std::getenv("XDG_CONFIG_HOME");
    if (is_absolute(config_home)) return joined(config_home, "/nibla32/", "nibla32.cfg");
    const char* home = std::getenv("HOME");
    char* account_home = is_absolute(home) ? nullptr : platform::home_folder();
    if (account_home) home = account_home;
    char* path = is_absolute(home) ? joined(home, "/.config/nibla32/", "nibla32.cfg") : nullptr;
    std::free(account_home);
    return path;
}
#endif

char* settings_path_for(const char* program_path) {
    if (!platform::settings_beside_program())
        if (char* own = user_config_path()) return own;
    return config_path_for(program_path);
}

void read_settings(const char* store_path, const char* program_path, uint8_t* block) {
    if (store_path && platform::exists(store_path)) {
        read_attribute_file(store_path, block);
        return;
    }
    // An existing setup keeps its colours until the user stores their own.
    char* beside = config_path_for(program_path);
    read_attribute_file(beside, block);
    std::free(beside);
}

int make_parent_folders(const char* path) {
    char* folder = heap_copy(path, std::strlen(path), 0);
    if (!folder) return -1;
    int result = 0;
    // Each missing folder from the top down; the base directory rules ask for 0700.
#ifdef _WIN32
    // Below the drive or the share, which no one makes; either separator.
    for (char* p = folder + windows_root_length(folder); *p && result == 0; ++p) {
        if (*p != '/' && *p != '\\') continue;
        const char separator = *p;
        *p = 0;
        if (platform::make_folder(folder) != 0) result = -1;
        *p = separator;
    }
#else
    for (char* p = folder + 1; *p && result == 0; ++p) {
        if (*p != '/') continue;
        *p = 0;
        if (platform::make_folder(folder) != 0) result = -1;
        *p = '/';
    }
#endif
    std::free(folder);
    return result;
}

int store_attribute_file(const char* path, const uint8_t* block) {
    // Root with another user's HOME would leave folders there that the user cannot
    // remove; a file the user already has is still written, and stays theirs.
    if (!path || !*path || platform::would_make_for_another_user(path) ||
        make_parent_folders(path) != 0)
        return -1;
    return write_attribute_file(path, block);
}
