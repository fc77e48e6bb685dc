#include <windows.h>

#include <io.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "platform/files.h"

namespace platform {

namespace {

HANDLE handle_of(FILE* stream) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
}

FileId identify(HANDLE h) {
    FileId id;
    BY_HANDLE_FILE_INFORMATION info;
    if (h == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(h, &info)) return id;
    id.device = info.dwVolumeSerialNumber;
    id.inode = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    id.size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    id.valid = true;
    return id;
}

} // namespace

FileId identify_open(FILE* stream) {
    return stream ? identify(handle_of(stream)) : FileId{};
}

FileId identify_path(const char* name) {
    if (!name) return FileId{};
    HANDLE h = CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    const FileId id = identify(h);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    return id;
}

bool prepare_replace(FILE*, const char*) {
    // The work file stays open while it is the stream, and an open file is not renamed here
    // (its handle does not share deletion): the user's file is rewritten in place.
    return false;
}

Replaced replace(const char* work_name, const char* target) {
    return MoveFileExA(work_name, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? Replaced::done
               : Replaced::not_here;
}

bool reserve_space(FILE* stream, uint64_t size) {
    if (size == 0) return true;
    HANDLE h = handle_of(stream);
    FILE_ALLOCATION_INFO allocation;
    allocation.AllocationSize.QuadPart = static_cast<LONGLONG>(size);
    if (SetFileInformationByHandle(h, FileAllocationInfo, &allocation, sizeof allocation))
        return true;
    if (GetLastError() == ERROR_DISK_FULL) {
        errno = ENOSPC;
        return false;
    }
    // A file system that takes no reservation: the volume's free space must hold what the
    // file grows by. Where that cannot be told, the writes themselves will say.
    LARGE_INTEGER length;
    if (!GetFileSizeEx(h, &length)) return true;
    const uint64_t held = static_cast<uint64_t>(length.QuadPart);
    if (size <= held) return true;
    wchar_t path[MAX_PATH * 4];
    wchar_t volume[MAX_PATH * 4];
    const DWORD n = GetFinalPathNameByHandleW(h, path, MAX_PATH * 4, FILE_NAME_NORMALIZED);
    ULARGE_INTEGER available;
    if (n == 0 || n >= MAX_PATH * 4 || !GetVolumePathNameW(path, volume, MAX_PATH * 4) ||
        !GetDiskFreeSpaceExW(volume, &available, nullptr, nullptr))
        return true;
    if (available.QuadPart < size - held) {
        errno = ENOSPC;
        return false;
    }
    return true;
}

void start_writeback(FILE*, uint64_t, uint64_t) {}

bool set_length(FILE* stream, uint64_t size) {
    return _chsize_s(_fileno(stream), static_cast<long long>(size)) == 0;
}

const char* temp_folder() {
    for (const char* name : {"TMPDIR", "TEMP", "TMP"}) {
        const char* value = std::getenv(name);
        if (value && *value) return value;
    }
    return ".";
}

} // namespace platform
