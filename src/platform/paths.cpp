/*
 * Finds the folder part of a path by its last separator.
 */
#include <string>

#include "platform/files.h"

namespace platform {

namespace {

bool separates(char c) {
#ifdef _WIN32
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}

} // namespace

std::string folder_of(const char* name) {
    if (!name) return "";
    const char* end = nullptr;
    for (const char* p = name; *p; ++p)
        if (separates(*p)) end = p;
    if (!end) return "";
    // A separator at the very start is kept: "/a" gives "/", while "/a/b" gives "/a".
    return std::string(name, static_cast<size_t>(end == name ? 1 : end - name));
}

} // namespace platform
