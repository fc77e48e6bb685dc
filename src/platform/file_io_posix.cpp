#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/file_io.h"

namespace platform {

namespace {

bool same_identity(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int write_all(int fd, const uint8_t* bytes, size_t count) {
    while (count > 0) {
        ssize_t n = write(fd, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return -1;
        bytes += n;
        count -= static_cast<size_t>(n);
    }
    return 0;
}

int write_in_place(const char* path, const uint8_t* bytes, size_t count) {
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    int result = write_all(fd, bytes, count);
    struct stat st;
    if (result == 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && fsync(fd) != 0) result = -1;
    if (close(fd) != 0) result = -1;
    return result;
}

// 1 when no sibling could be made.
int write_by_rename(const char* path, const uint8_t* bytes, size_t count, const struct stat* old) {
    size_t n = std::strlen(path);
    char* temp = static_cast<char*>(std::malloc(n + 8));
    if (!temp) return -1;
    std::memcpy(temp, path, n);
    std::memcpy(temp + n, ".XXXXXX", 8);
    int fd = mkstemp(temp);
    if (fd < 0) {
        std::free(temp);
        return 1;
    }
    mode_t mode;
    if (old) {
        mode = old->st_mode & 07777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    fchmod(fd, mode);
    int result = write_all(fd, bytes, count);
    if (result == 0 && fsync(fd) != 0) result = -1;
    if (close(fd) != 0) result = -1;
    if (result == 0 && rename(temp, path) != 0) result = -1;
    if (result != 0) unlink(temp);
    std::free(temp);
    return result;
}

} // namespace

size_t read_at(FILE* stream, void* buffer, size_t count, uint64_t offset) {
    const int fd = fileno(stream);
    uint8_t* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < count) {
        const ssize_t got = pread(fd, out + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<size_t>(got);
    }
    return done;
}

bool write_at(FILE* stream, const void* bytes, size_t count, uint64_t offset) {
    const int fd = fileno(stream);
    const uint8_t* in = static_cast<const uint8_t*>(bytes);
    size_t done = 0;
    while (done < count) {
        const ssize_t put = pwrite(fd, in + done, count - done, static_cast<off_t>(offset + done));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += static_cast<size_t>(put);
    }
    return true;
}

bool sync(FILE* stream) {
    return fsync(fileno(stream)) == 0;
}

bool same_file(const char* name, FILE* stream) {
    struct stat target, other;
    return stream && stat(name, &target) == 0 && fstat(fileno(stream), &other) == 0 &&
           same_identity(target, other);
}

bool same_file(const char* name, const char* other_name) {
    struct stat target, other;
    return name && other_name && stat(name, &target) == 0 && stat(other_name, &other) == 0 &&
           same_identity(target, other);
}

bool is_regular_file(const char* name) {
    struct stat st;
    return stat(name, &st) == 0 && S_ISREG(st.st_mode);
}

bool is_directory(FILE* stream) {
    struct stat st;
    return fstat(fileno(stream), &st) == 0 && S_ISDIR(st.st_mode);
}

bool file_size(const char* name, uint64_t* size) {
    struct stat st;
    if (stat(name, &st) != 0 || st.st_size < 0) return false;
    *size = static_cast<uint64_t>(st.st_size);
    return true;
}

FILE* create_new(const char* name, bool private_to_user) {
    int fd = open(name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, private_to_user ? 0600 : 0666);
    if (fd < 0) return nullptr;
    FILE* stream = fdopen(fd, "wb+");
    if (!stream) {
        int reason = errno;
        close(fd);
        unlink(name);
        errno = reason;
    }
    return stream;
}

unsigned process_number() {
    return static_cast<unsigned>(getpid());
}

int replace_contents(const char* path, const uint8_t* bytes, size_t count) {
    if (!path || !*path) return -1;
    char* resolved = realpath(path, nullptr);
    const char* target = resolved ? resolved : path;
    struct stat st;
    bool exists = stat(target, &st) == 0;
    int result = 1;
    if (!exists || S_ISREG(st.st_mode))
        result = write_by_rename(target, bytes, count, exists ? &st : nullptr);
    if (result > 0) result = write_in_place(target, bytes, count);
    std::free(resolved);
    return result;
}

} // namespace platform
