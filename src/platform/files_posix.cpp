/*
 * Carries out the steps of a save on Linux descriptors: telling files apart by stat, giving a work
 * file the target's metadata, renaming it into place, and securing disk blocks for a rewrite in
 * place. prepare_replace comes before replace, because a rename carries over neither owner, mode
 * nor attributes. For a rewrite in place, reserve_space comes first and claim_space then covers
 * file systems that take no reservation. The calls act on the descriptor beneath the stream, so
 * bytes still in a stdio buffer are unknown to them.
 */
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"

namespace platform {

namespace {

FileId from_stat(const struct stat& st) {
    FileId id;
    id.device = static_cast<uint64_t>(st.st_dev);
    id.inode = static_cast<uint64_t>(st.st_ino);
    id.size = static_cast<uint64_t>(st.st_size);
    // Seconds and nanoseconds are joined into one number: 2 s and 5 ns give 2000000005.
    id.modified = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    id.changed = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    id.valid = true;
    return id;
}

// The extended attributes (ACLs among them) of target, given to the work file.
bool copy_attributes(const char* target, int work_fd) {
    // A call without a buffer only asks for the length. A file system without attributes has
    // nothing to copy, which counts as success.
    ssize_t length = listxattr(target, nullptr, 0);
    if (length < 0) return errno == ENOTSUP;
    std::vector<char> names(static_cast<size_t>(length));
    length = length > 0 ? listxattr(target, names.data(), names.size()) : 0;
    if (length < 0) return false;
    names.resize(static_cast<size_t>(length));

    // What the work file already carries, an ACL inherited from its folder for instance, goes
    // first, so that it ends with target's set alone.
    ssize_t own = flistxattr(work_fd, nullptr, 0);
    if (own > 0) {
        std::vector<char> mine(static_cast<size_t>(own));
        own = flistxattr(work_fd, mine.data(), mine.size());
        // The names lie end to end, each closed by a zero: for "user.a" and "user.b", at goes 0,
        // 7, 14.
        for (ssize_t at = 0; at < own; at += static_cast<ssize_t>(std::strlen(&mine[at])) + 1)
            if (fremovexattr(work_fd, &mine[at]) != 0) return false;
    }
    for (size_t at = 0; at < names.size(); at += std::strlen(&names[at]) + 1) {
        const char* key = &names[at];
        ssize_t size = getxattr(target, key, nullptr, 0);
        if (size < 0) return false;
        std::vector<char> value(static_cast<size_t>(size));
        // An attribute may have an empty value: there is nothing to read then, but it is still
        // set.
        size = size > 0 ? getxattr(target, key, value.data(), value.size()) : 0;
        if (size < 0 || fsetxattr(work_fd, key, value.data(), static_cast<size_t>(size), 0) != 0)
            return false;
    }
    return true;
}

} // namespace

FileId identify_open(FILE* stream) {
    struct stat st;
    // The empty FileId has valid false, so same_file matches it with nothing, not even another
    // empty one.
    return stream && fstat(fileno(stream), &st) == 0 ? from_stat(st) : FileId{};
}

FileId identify_path(const char* name) {
    struct stat st;
    return name && stat(name, &st) == 0 ? from_stat(st) : FileId{};
}

bool prepare_replace(FILE* work, const char* target) {
    const int work_fd = fileno(work);
    struct stat t, w;
    // With a second hard link, a rename would leave the other name on the old content.
    if (stat(target, &t) != 0 || !S_ISREG(t.st_mode) || t.st_nlink != 1) return false;
    if (fstat(work_fd, &w) != 0 || w.st_dev != t.st_dev) return false;
    // An owner and group that already match are left alone, so a user without the right to change
    // them can still pass.
    if ((w.st_uid != t.st_uid || w.st_gid != t.st_gid) && fchown(work_fd, t.st_uid, t.st_gid) != 0)
        return false;
    // After the owner: a change of owner clears the set-id bits.
    if (fchmod(work_fd, t.st_mode & 07777) != 0) return false;
    // After the mode: on a file with an ACL, fchmod alters the ACL's mask, so the copied ACL has
    // to come last.
    return copy_attributes(target, work_fd);
}

// An open file is renamed as it is: the stream goes on unchanged.
Replaced replace(FILE**, const char* work_name, const char* target, bool follow_link) {
    // Both calls return malloc memory, so one free serves either. realpath also fails when target
    // does not exist, while strdup takes the name unseen.
    char* real = follow_link ? realpath(target, nullptr) : strdup(target);
    if (!real) return Replaced::not_here;
    if (rename(work_name, real) != 0) {
        std::free(real);
        return Replaced::not_here;
    }
    // The new name must reach the disk as well. The rename is done whatever this says; a file
    // system without directory flushes names it with its next write-back.
    const std::string dir = folder_of(real);
    std::free(real);
    // A bare name such as "notes.txt" has the folder "", which stands for the current one.
    const int dir_fd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd >= 0) {
        fsync(dir_fd);
        close(dir_fd);
    }
    return Replaced::done;
}

bool reserve_space(FILE* stream, uint64_t size) {
    const int fd = fileno(stream);
    struct rlimit limit;
    // Checked up front, because a write past this limit raises SIGXFSZ, which by default ends the
    // process.
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        size > limit.rlim_cur) {
        errno = EFBIG;
        return false;
    }
    // fallocate refuses a length of zero as invalid.
    if (size == 0) return true;
    // Blocks only: the length stays until the new content is written.
    if (fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) == 0) return true;
    // Only a missing reservation call leads on to the estimate below; a full disk, for one, is
    // reported as it is.
    if (errno != EOPNOTSUPP && errno != ENOSYS) return false;
    struct stat st;
    struct statvfs disk;
    if (fstat(fd, &st) != 0 || fstatvfs(fd, &disk) != 0) return true;
    // st_blocks counts units of 512 bytes whatever the block size: 8 of them hold 4096 bytes, so a
    // size of 10000 needs 5904 more.
    const uint64_t held = static_cast<uint64_t>(st.st_blocks) * 512;
    const uint64_t needed = size > held ? size - held : 0;
    if (static_cast<uint64_t>(disk.f_bavail) * disk.f_frsize < needed) {
        errno = ENOSPC;
        return false;
    }
    return true;
}

namespace {

// Fills from up to, but not including, to. pwrite leaves the descriptor's offset alone, and a
// short write is continued from where it stopped: 100000 bytes go as 65536 and 34464 when each
// write is whole.
bool write_zeros(int fd, uint64_t from, uint64_t to) {
    static const char zeros[1 << 16] = {};
    while (from < to) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(sizeof zeros, to - from));
        const ssize_t put = pwrite(fd, zeros, n, static_cast<off_t>(from));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            if (put == 0) errno = ENOSPC;
            return false;
        }
        from += static_cast<uint64_t>(put);
    }
    return true;
}

} // namespace

bool claim_space(FILE* stream, uint64_t size) {
    const int fd = fileno(stream);
    if (size == 0 || fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) == 0)
        return true;
    if (errno != EOPNOTSUPP && errno != ENOSYS) return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return true;
    const uint64_t old_size = static_cast<uint64_t>(st.st_size);
    // Holes matter only in the part that old and new content share. With an old size of 10000 and
    // a new one of 6000 that is 6000 bytes, and nothing is appended later.
    const uint64_t kept = std::min(old_size, size);
    // The stream writes from where it stands: the search for holes must not move it.
    const off_t position = lseek(fd, 0, SEEK_CUR);
    bool ok = position >= 0;
    // The holes of what stays: zeros written there read as before.
    for (uint64_t at = 0; ok && at < kept;) {
        // The end of the file counts as a hole, so a file without real ones ends the loop here.
        const off_t hole = lseek(fd, static_cast<off_t>(at), SEEK_HOLE);
        if (hole < 0 || static_cast<uint64_t>(hole) >= kept) break;
        off_t data = lseek(fd, hole, SEEK_DATA);
        // No data after the hole makes lseek fail, and the hole then runs to kept. With data again
        // at 12288, a hole at 4096 is filled up to there and the search goes on from 12288.
        const uint64_t end = data < 0 ? kept : std::min(kept, static_cast<uint64_t>(data));
        ok = write_zeros(fd, static_cast<uint64_t>(hole), end);
        at = end;
    }
    ok = ok && write_zeros(fd, old_size, size);
    // Kept aside, as the calls below may overwrite the errno that explains the failure.
    const int reason = errno;
    if (!ok) {
        // Cuts off the zeros appended so far. Holes already filled keep their blocks and still
        // read as zeros.
        const int restored = ftruncate(fd, static_cast<off_t>(old_size));
        (void)restored;
    }
    if (position >= 0 && lseek(fd, position, SEEK_SET) < 0) ok = false;
    errno = reason;
    return ok;
}

void start_writeback(FILE* stream, uint64_t offset, uint64_t length) {
    // Starts the writes without waiting for them and flushes no metadata, so it does not replace a
    // sync.
    sync_file_range(fileno(stream), static_cast<off_t>(offset), static_cast<off_t>(length),
                    SYNC_FILE_RANGE_WRITE);
}

void advise_sequential(FILE* stream) {
    // A length of 0 means up to the end of the file.
    posix_fadvise(fileno(stream), 0, 0, POSIX_FADV_SEQUENTIAL);
}

void drop_cached(FILE* stream, uint64_t offset, uint64_t length) {
    posix_fadvise(fileno(stream), static_cast<off_t>(offset), static_cast<off_t>(length),
                  POSIX_FADV_DONTNEED);
}

bool set_length(FILE* stream, uint64_t size) {
    // A longer length adds a hole that reads as zeros; the stream's position does not move.
    return ftruncate(fileno(stream), static_cast<off_t>(size)) == 0;
}

const char* temp_folder() {
    const char* temp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. The text belongs to the environment and is not to be freed.
    return temp && *temp ? temp : "/tmp";
}

} // namespace platform
