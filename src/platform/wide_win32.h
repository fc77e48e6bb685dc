#pragma once

#include <cstdio>
#include <string>

// Names are UTF-8 inside the editor and UTF-16 at the system's wide calls; the conversion
// is made here, at the edge.
namespace platform {

// UTF-16 of a UTF-8 name; a name that is not UTF-8 (typed as code page 437 bytes, or from
// an old settings file) is taken in the ANSI code page, as the narrow calls took it.
std::wstring widened(const char* text);
// UTF-8 of UTF-16 text.
std::string narrowed(const wchar_t* text, size_t length);
inline std::string narrowed(const std::wstring& text) {
    return narrowed(text.data(), text.size());
}

// The name as the wide file calls take it: a full path, with the \\?\ prefix once it is
// longer than the old limit of 260 characters, so it opens wherever long paths are not
// switched on for the whole system. Empty for a null or empty name.
std::wstring system_path(const char* name);

// std::fopen by the wide name; errno says why on failure.
FILE* open_wide(const char* name, const char* mode);

} // namespace platform
