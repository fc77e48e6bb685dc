#include "platform/wide_win32.h"

#include <windows.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

std::wstring converted(UINT code_page, DWORD flags, const char* text, size_t length) {
    if (length == 0) return {};
    const int n = MultiByteToWideChar(code_page, flags, text, static_cast<int>(length), nullptr, 0);
    if (n <= 0) return {};
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(code_page, flags, text, static_cast<int>(length), wide.data(), n);
    return wide;
}

// The old limit, without the terminating null, less the room a folder's name needs for a
// file in it (12 characters), as CreateDirectoryW counts it.
constexpr size_t short_path_limit = MAX_PATH - 12;

} // namespace

std::wstring widened(const char* text) {
    if (!text) return {};
    const size_t length = std::strlen(text);
    std::wstring wide = converted(CP_UTF8, MB_ERR_INVALID_CHARS, text, length);
    if (wide.empty() && length != 0) wide = converted(CP_ACP, 0, text, length);
    return wide;
}

std::string narrowed(const wchar_t* text, size_t length) {
    if (length == 0) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0,
                                      nullptr, nullptr);
    if (n <= 0) return {};
    std::string utf8(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), utf8.data(), n, nullptr,
                        nullptr);
    return utf8;
}

std::wstring system_path(const char* name) {
    const std::wstring wide = widened(name);
    if (wide.empty()) return wide;
    // Already in the system's own form (\\?\, \\.\): as it is.
    if (wide.rfind(L"\\\\?\\", 0) == 0 || wide.rfind(L"\\\\.\\", 0) == 0) return wide;
    const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (size == 0) return wide;
    std::wstring full(size, L'\0');
    const DWORD length = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size) return wide;
    full.resize(length);
    // Devices (lpt1:, nul, con) come back as \\.\ names; short paths stay as they are, so
    // that what the user sees and what wine and older systems take stay the same.
    const bool unc = full.rfind(L"\\\\", 0) == 0;
    if (full.size() <= short_path_limit ||
        (unc && full.size() > 2 && (full[2] == L'.' || full[2] == L'?')))
        return full;
    if (unc) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

FILE* open_wide(const char* name, const char* mode) {
    const std::wstring path = system_path(name);
    if (path.empty()) {
        errno = ENOENT;
        return nullptr;
    }
    const std::wstring wide_mode = widened(mode);
    return _wfopen(path.c_str(), wide_mode.c_str());
}

} // namespace platform
