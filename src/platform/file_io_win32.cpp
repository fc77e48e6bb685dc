#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sddl.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/file_io.h"
#include "platform/wide_win32.h"

namespace platform {

namespace {

HANDLE handle_of(FILE* stream) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
}

// Positioned transfers move a synchronous handle's file pointer; the stream relies on it.
class KeepPosition {
  public:
    explicit KeepPosition(HANDLE h) : handle(h) {
        LARGE_INTEGER zero{};
        kept = SetFilePointerEx(handle, zero, &position, FILE_CURRENT) != 0;
    }
    ~KeepPosition() {
        if (kept) SetFilePointerEx(handle, position, nullptr, FILE_BEGIN);
    }
    KeepPosition(const KeepPosition&) = delete;
    KeepPosition& operator=(const KeepPosition&) = delete;

  private:
    HANDLE handle;
    LARGE_INTEGER position{};
    bool kept;
};

OVERLAPPED at(uint64_t offset) {
    OVERLAPPED o{};
    o.Offset = static_cast<DWORD>(offset);
    o.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return o;
}

struct Identity {
    DWORD volume;
    DWORD high;
    DWORD low;
};

bool identity_of(HANDLE h, Identity* id, DWORD* attributes = nullptr) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info)) return false;
    *id = Identity{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
    if (attributes) *attributes = info.dwFileAttributes;
    return true;
}

// Opened only to be asked about, so it never stands in anybody's way.
HANDLE open_to_query(const char* name) {
    return CreateFileW(system_path(name).c_str(), 0,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool identity_of(const char* name, Identity* id) {
    HANDLE h = open_to_query(name);
    if (h == INVALID_HANDLE_VALUE) return false;
    const bool ok = identity_of(h, id);
    CloseHandle(h);
    return ok;
}

bool same_identity(const Identity& a, const Identity& b) {
    return a.volume == b.volume && a.high == b.high && a.low == b.low;
}

void set_errno_from(DWORD error) {
    switch (error) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        errno = EEXIST;
        break;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        errno = ENOENT;
        break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        errno = EACCES;
        break;
    case ERROR_DISK_FULL:
        errno = ENOSPC;
        break;
    default:
        errno = EIO;
        break;
    }
}

// A descriptor that gives the running user and the system full access and nobody else any;
// null when it cannot be made (the file then gets what its directory hands down).
PSECURITY_DESCRIPTOR private_descriptor() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return nullptr;
    alignas(TOKEN_USER) unsigned char buffer[256];
    DWORD size = 0;
    char* sid = nullptr;
    const bool known =
        GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size) &&
        ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &sid);
    CloseHandle(token);
    if (!known) return nullptr;
    char text[320];
    std::snprintf(text, sizeof text, "D:P(A;;FA;;;%s)(A;;FA;;;SY)", sid);
    LocalFree(sid);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(text, SDDL_REVISION_1, &descriptor,
                                                              nullptr))
        return nullptr;
    return descriptor;
}

bool write_stream(FILE* stream, const uint8_t* bytes, size_t count) {
    bool ok = std::fwrite(bytes, 1, count, stream) == count;
    ok = std::fflush(stream) == 0 && ok;
    ok = ok && FlushFileBuffers(handle_of(stream));
    return std::fclose(stream) == 0 && ok;
}

} // namespace

size_t read_at(FILE* stream, void* buffer, size_t count, uint64_t offset) {
    HANDLE h = handle_of(stream);
    if (h == INVALID_HANDLE_VALUE) return 0;
    KeepPosition keep(h);
    uint8_t* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < count) {
        const DWORD ask = static_cast<DWORD>(count - done > 0x40000000 ? 0x40000000 : count - done);
        DWORD got = 0;
        OVERLAPPED o = at(offset + done);
        if (!ReadFile(h, out + done, ask, &got, &o) || got == 0) break;
        done += got;
    }
    return done;
}

bool write_at(FILE* stream, const void* bytes, size_t count, uint64_t offset) {
    HANDLE h = handle_of(stream);
    if (h == INVALID_HANDLE_VALUE) return false;
    KeepPosition keep(h);
    const uint8_t* in = static_cast<const uint8_t*>(bytes);
    size_t done = 0;
    while (done < count) {
        const DWORD ask = static_cast<DWORD>(count - done > 0x40000000 ? 0x40000000 : count - done);
        DWORD put = 0;
        OVERLAPPED o = at(offset + done);
        if (!WriteFile(h, in + done, ask, &put, &o) || put == 0) return false;
        done += put;
    }
    return true;
}

bool sync(FILE* stream) {
    HANDLE h = handle_of(stream);
    return h != INVALID_HANDLE_VALUE && FlushFileBuffers(h);
}

bool same_file(const char* name, FILE* stream) {
    Identity a, b;
    return name && stream && identity_of(name, &a) && identity_of(handle_of(stream), &b) &&
           same_identity(a, b);
}

bool same_file(const char* name, const char* other) {
    Identity a, b;
    return name && other && identity_of(name, &a) && identity_of(other, &b) && same_identity(a, b);
}

bool is_regular_file(const char* name) {
    HANDLE h = open_to_query(name);
    if (h == INVALID_HANDLE_VALUE) return false;
    Identity id;
    DWORD attributes = 0;
    // Devices (lpt1:, nul, con) are no disk files.
    const bool regular = GetFileType(h) == FILE_TYPE_DISK && identity_of(h, &id, &attributes) &&
                         !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    CloseHandle(h);
    return regular;
}

bool is_regular_file(FILE* stream) {
    return GetFileType(handle_of(stream)) == FILE_TYPE_DISK && !is_directory(stream);
}

bool is_pipe(FILE* stream) {
    return GetFileType(handle_of(stream)) == FILE_TYPE_PIPE;
}

// Opening a named pipe here does not wait for its other end. The C runtime refuses a
// folder with EACCES: the user is told what it is instead.
FILE* open_user_file(const char* name, const char* mode) {
    FILE* stream = open_wide(name, mode);
    if (!stream && errno == EACCES) {
        const DWORD attributes = GetFileAttributesW(system_path(name).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            errno = EISDIR;
    }
    return stream;
}

// A link or junction in the name's place is refused; a race with one made meanwhile needs a
// privilege that another user's program does not have by default.
FILE* open_file_not_linked(const char* name, const char* mode) {
    const DWORD attributes = GetFileAttributesW(system_path(name).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        errno = ELOOP;
        return nullptr;
    }
    return open_user_file(name, mode);
}

bool may_follow_link(const char* name, bool named_by_user) {
    if (named_by_user) return true;
    const DWORD attributes = GetFileAttributesW(system_path(name).c_str());
    return attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Windows: a named pipe or a device as a destination is written as a file is, blocking;
// these do nothing there.
void hold_write_wait(bool (*)()) {}
void release_write_wait() {}
bool write_given_up_by_user() {
    return false;
}
void set_write_stall_limit(int) {}

void hold_broken_pipe() {}
void release_broken_pipe() {}

bool is_directory(FILE* stream) {
    Identity id;
    DWORD attributes = 0;
    return identity_of(handle_of(stream), &id, &attributes) &&
           (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool file_size(const char* name, uint64_t* size) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(system_path(name).c_str(), GetFileExInfoStandard, &data))
        return false;
    *size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return true;
}

// A file open here cannot lose its name: nothing is held, everything freed at once.
int hold_file(const char*) {
    return -1;
}

void release_later(int) {}

int remove_file(const char* name) {
    return std::remove(name);
}

void wait_released() {}

FILE* create_new(const char* name, bool private_to_user) {
    SECURITY_ATTRIBUTES security{};
    security.nLength = sizeof security;
    PSECURITY_DESCRIPTOR descriptor = private_to_user ? private_descriptor() : nullptr;
    security.lpSecurityDescriptor = descriptor;
    const std::wstring path = system_path(name);
    // A work file may be deleted while open: an ending event takes a half-made one along
    // while the editor's thread still writes it.
    const DWORD sharing =
        FILE_SHARE_READ | FILE_SHARE_WRITE | (private_to_user ? FILE_SHARE_DELETE : 0);
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, sharing, &security,
                           CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    const DWORD error = GetLastError();
    if (descriptor) LocalFree(descriptor);
    if (h == INVALID_HANDLE_VALUE) {
        set_errno_from(error);
        return nullptr;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDWR | _O_BINARY);
    if (fd < 0) {
        CloseHandle(h);
        DeleteFileW(path.c_str());
        errno = EMFILE;
        return nullptr;
    }
    FILE* stream = _fdopen(fd, "w+b");
    if (!stream) {
        _close(fd);
        DeleteFileW(path.c_str());
        errno = EMFILE;
    }
    return stream;
}

bool exists(const char* name) {
    return GetFileAttributesW(system_path(name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool would_make_for_another_user(const char*) {
    return false;
}

int make_folder(const char* path) {
    const std::wstring wide = system_path(path);
    if (CreateDirectoryW(wide.c_str(), nullptr)) return 0;
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 0
                                                                                            : -1;
}

unsigned process_number() {
    return static_cast<unsigned>(GetCurrentProcessId());
}

namespace {

// A rename would put a new file in place of this one: right for a missing name or a plain
// file with one name, wrong for a file with other names (they would keep the old bytes), a
// device or a folder.
bool renamed_over_alone(const char* path) {
    HANDLE h = open_to_query(path);
    if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
    BY_HANDLE_FILE_INFORMATION info;
    const bool alone = GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info) &&
                       !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                       info.nNumberOfLinks == 1;
    CloseHandle(h);
    return alone;
}

} // namespace

int replace_contents(const char* path, const uint8_t* bytes, size_t count) {
    if (!path || !*path) return -1;
    const size_t n = std::strlen(path);
    char* temp = static_cast<char*>(std::malloc(n + 16));
    if (!temp) return -1;
    int result = 1;
    for (unsigned i = 0; i < 100 && result > 0 && renamed_over_alone(path); ++i) {
        std::memcpy(temp, path, n);
        std::snprintf(temp + n, 16, ".%u~", (process_number() + i) % 100000u);
        FILE* sibling = create_new(temp, false);
        if (!sibling) {
            if (errno == EEXIST) continue;
            break;
        }
        const std::wstring from = system_path(temp);
        result = write_stream(sibling, bytes, count) &&
                         MoveFileExW(from.c_str(), system_path(path).c_str(),
                                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
                     ? 0
                     : -1;
        if (result != 0) DeleteFileW(from.c_str());
    }
    std::free(temp);
    // No sibling could be made, or the file is not one a sibling may replace: write the file
    // itself.
    if (result > 0) {
        FILE* file = open_wide(path, "wb");
        result = file && write_stream(file, bytes, count) ? 0 : -1;
    }
    return result;
}

} // namespace platform
