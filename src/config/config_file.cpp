#include "config/config_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#ifdef __linux__
#include <sys/xattr.h>
#endif
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/attributes.h"

namespace {

constexpr char magic[] = "ATTRS:";
constexpr size_t magic_length = 6;

char* copy_of(const char* text, size_t length, size_t extra) {
    char* copy = static_cast<char*>(std::malloc(length + extra + 1));
    if (!copy) return nullptr;
    std::memcpy(copy, text, length);
    copy[length] = 0;
    return copy;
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

// Over the old bytes, then cut to the block, so the file keeps its inode, owner and links.
int write_in_place(const char* path, const uint8_t* block) {
    // A FIFO nobody reads fails at once instead of holding the editor's end.
    int fd = open(path, O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    const int status = fcntl(fd, F_GETFL);
    if (status >= 0) fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    int result = write_all(fd, block, attr::block_size);
    struct stat st;
    if (result == 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        (ftruncate(fd, attr::block_size) != 0 || fsync(fd) != 0))
        result = -1;
    if (close(fd) != 0) result = -1;
    return result;
}

int sync_folder_of(const char* path) {
    const char* slash = std::strrchr(path, '/');
    char* folder = slash ? copy_of(path, slash == path ? 1 : static_cast<size_t>(slash - path), 0)
                         : copy_of(".", 1, 0);
    if (!folder) return -1;
    int fd = open(folder, O_RDONLY | O_DIRECTORY);
    std::free(folder);
    if (fd < 0) return 0;
    // Some file systems cannot sync a directory; the rename itself has happened.
    int result = fsync(fd) != 0 && errno != EINVAL ? -1 : 0;
    close(fd);
    return result;
}

// Writes a sibling file and renames it over the old one, so that a write that fails
// half-way leaves the earlier colours on disk. 1 when that cannot be done with the old
// file's owner, group and mode (the caller then writes in place), else 0 or -1.
int write_by_rename(const char* path, const uint8_t* block, const struct stat* old) {
    size_t n = std::strlen(path);
    char* temp = copy_of(path, n, 7);
    if (!temp) return -1;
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
    int result = 0;
    if (old && (old->st_uid != geteuid() || old->st_gid != getegid()) &&
        fchown(fd, old->st_uid, old->st_gid) != 0)
        result = 1;
    if (result == 0 && fchmod(fd, mode) != 0) result = 1;
    if (result == 0) result = write_all(fd, block, attr::block_size);
    if (result == 0 && fsync(fd) != 0) result = -1;
    if (close(fd) != 0 && result == 0) result = -1;
    if (result == 0 && rename(temp, path) != 0) result = -1;
    if (result != 0) unlink(temp);
    if (result == 0) result = sync_folder_of(path);
    std::free(temp);
    return result;
}

// Extended attributes (ACLs among them) belong to the inode and would not follow a rename.
bool has_extended_attributes(const char* path) {
#ifdef __linux__
    return listxattr(path, nullptr, 0) > 0;
#else
    (void)path;
    return false;
#endif
}

// A file its owner made read-only, or one we may not write, is not ours to replace.
bool may_write(const char* path, const struct stat& st) {
    return (st.st_mode & 0222) != 0 && faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) == 0;
}

} // namespace

void read_attribute_file(const char* path, uint8_t* block) {
    if (!path) return;
    // Without waiting: a FIFO or a device in its place is a foreign file, not a hang.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st;
    uint8_t buffer[attr::block_size] = {};
    size_t got = 0;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        while (got < sizeof buffer) {
            const ssize_t n = read(fd, buffer + got, sizeof buffer - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
    }
    close(fd);
    if (got >= magic_length && std::memcmp(buffer, magic, magic_length) == 0)
        std::memcpy(block, buffer, sizeof buffer);
}

int write_attribute_file(const char* path, const uint8_t* block) {
    if (!path || !*path) return -1;
    // Through a link to the file it names, so the link stays.
    char* resolved = realpath(path, nullptr);
    const char* target = resolved ? resolved : path;
    struct stat st;
    bool exists = stat(target, &st) == 0;
    int result = 1;
    if (exists && !may_write(target, st))
        result = -1;
    else if (!exists ||
             (S_ISREG(st.st_mode) && st.st_nlink == 1 && !has_extended_attributes(target)))
        result = write_by_rename(target, block, exists ? &st : nullptr);
    // No sibling could be made with the old file's owner and mode, the file has other
    // names, or the name is a device: write the file itself.
    if (result > 0) result = write_in_place(target, block);
    std::free(resolved);
    return result;
}
