#include <windows.h>

#include <io.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/files.h"
#include "platform/wide_win32.h"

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
    // In 100 ns steps: only ever compared.
    id.modified =
        static_cast<int64_t>((static_cast<uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                             info.ftLastWriteTime.dwLowDateTime);
    // NTFS moves the change time with every write and attribute change.
    FILE_BASIC_INFO basic;
    if (GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic))
        id.changed = static_cast<int64_t>(basic.ChangeTime.QuadPart);
    id.valid = true;
    return id;
}

HANDLE open_to_query(const char* name) {
    return CreateFileW(system_path(name).c_str(), 0,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// Full, because wine's ReplaceFileW refuses a name relative to the current folder.
std::wstring full_path(const char* name) {
    return system_path(name);
}

// An indexer, a virus scanner or a backup program may hold either file for a moment: a few
// short tries before the rename counts as refused.
bool replace_file_patiently(const std::wstring& to, const std::wstring& from) {
    for (DWORD attempt = 1;; ++attempt) {
        if (ReplaceFileW(to.c_str(), from.c_str(), nullptr, REPLACEFILE_WRITE_THROUGH, nullptr,
                         nullptr))
            return true;
        const DWORD error = GetLastError();
        if (attempt == 5 || (error != ERROR_SHARING_VIOLATION && error != ERROR_LOCK_VIOLATION &&
                             error != ERROR_ACCESS_DENIED))
            return false;
        Sleep(40 * attempt);
        SetLastError(error);
    }
}

// The stream on the file that holds the content, opened by its wide name, unbuffered.
FILE* reopen_for_update(const std::wstring& name) {
    FILE* stream = _wfopen(name.c_str(), L"rb+");
    if (stream) std::setvbuf(stream, nullptr, _IONBF, 0);
    return stream;
}

} // namespace

FileId identify_open(FILE* stream) {
    return stream ? identify(handle_of(stream)) : FileId{};
}

FileId identify_path(const char* name) {
    if (!name) return FileId{};
    HANDLE h = open_to_query(name);
    const FileId id = identify(h);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    return id;
}

bool prepare_replace(FILE* work, const char* target) {
    // A link or junction is left to the in-place path: its target is not renamed over here.
    const DWORD named = GetFileAttributesW(system_path(target).c_str());
    if (named == INVALID_FILE_ATTRIBUTES ||
        (named &
         (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)))
        return false;
    BY_HANDLE_FILE_INFORMATION mine;
    if (!GetFileInformationByHandle(handle_of(work), &mine)) return false;
    HANDLE h = open_to_query(target);
    if (h == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION theirs;
    const bool ok = GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &theirs) &&
                    theirs.nNumberOfLinks == 1 &&
                    theirs.dwVolumeSerialNumber == mine.dwVolumeSerialNumber;
    CloseHandle(h);
    // The replace itself gives the work file target's attributes, ACL and streams, or fails.
    return ok;
}

// A link is never followed here: prepare_replace refuses reparse points.
Replaced replace(FILE** work, const char* work_name, const char* target, bool) {
    const std::wstring from = full_path(work_name);
    const std::wstring to = full_path(target);
    if (from.empty() || to.empty()) return Replaced::not_here;
    // The work file was opened without delete sharing: it is renamed only once closed.
    std::fclose(*work);
    bool done = replace_file_patiently(to, from);
    // Refused before the old file went: both names are as they were. Once it went, the work
    // file only has to take the free name.
    if (!done && GetLastError() == ERROR_UNABLE_TO_MOVE_REPLACEMENT &&
        GetFileAttributesW(to.c_str()) == INVALID_FILE_ATTRIBUTES)
        done = MoveFileExW(from.c_str(), to.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    *work = reopen_for_update(done ? to : from);
    return done ? Replaced::done : Replaced::not_here;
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

// The allocation call of reserve_space reserves on every file system Windows writes to;
// where it is refused, the free space was checked and nothing more can be claimed.
bool claim_space(FILE*, uint64_t) {
    return true;
}

void start_writeback(FILE*, uint64_t, uint64_t) {}

// The cache manager reads ahead of a sequential reader and lets its pages go by itself.
void advise_sequential(FILE*) {}

void drop_cached(FILE*, uint64_t, uint64_t) {}

bool set_length(FILE* stream, uint64_t size) {
    return _chsize_s(_fileno(stream), static_cast<long long>(size)) == 0;
}

// The system's own choice (TMP, TEMP, USERPROFILE, else the Windows folder), without the
// trailing backslash, in UTF-8.
const char* temp_folder() {
    static std::string folder;
    wchar_t path[MAX_PATH + 2];
    const DWORD n = GetTempPathW(MAX_PATH + 2, path);
    if (n == 0 || n > MAX_PATH + 1) return ".";
    std::wstring wide(path, n);
    if (wide.size() > 1 && wide.back() == L'\\' && wide[wide.size() - 2] != L':') wide.pop_back();
    folder = narrowed(wide);
    return folder.empty() ? "." : folder.c_str();
}

} // namespace platform
