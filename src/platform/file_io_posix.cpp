/*
 * Opens, reads, writes, replaces and removes files with POSIX calls, mostly for callers that hold
 * C streams. Files the user names go through open_named, which never waits in the open and gives a
 * write-only target that is no regular file a stream whose writes poll and can give up.
 * replace_contents picks between renaming a new sibling over the target and writing the target
 * itself. Descriptors given to release_later are closed on detached threads and counted in
 * releasing, and open_named (for writing) and create_new wait for that count to reach zero. The
 * write-wait and SIGPIPE settings are plain variables without a lock, so one thread at a time may
 * use them.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#ifdef __linux__
#include <sys/xattr.h>
#endif
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <system_error>
#include <thread>

#include "platform/file_io.h"
#include "platform/files.h"
#include "platform/write_all.h"
#include "util/heap_text.h"

namespace platform {

namespace {

// An inode number is unique only within its device, so both must match.
bool same_identity(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Opened without waiting (a FIFO nobody reads fails at once), then used blocking.
int open_without_waiting(const char* path, int flags) {
    // O_NOCTTY keeps a terminal opened by name from becoming the controlling one; O_CLOEXEC keeps
    // the descriptor out of programs started later.
    const int fd = open(path, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    const int status = fcntl(fd, F_GETFL);
    if (status < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        // close may set errno itself, so the reason is put back for the caller to report. The
        // other failure paths here do the same.
        const int reason = errno;
        close(fd);
        errno = reason;
        return -1;
    }
    return fd;
}

// How many holds on SIGPIPE are open; pipe_action_before means something only while this is above
// zero.
int held_pipe_signal = 0;

bool (*write_give_up)() = nullptr;
bool given_up_by_user = false;
int stall_limit_ms = 5000;

// The monotonic clock ignores changes of the system time, so a stall is measured truly. 12 s and
// 345678901 ns give 12345.
int64_t now_ms() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// The write of a stream on a FIFO or device, whose descriptor is non-blocking.
ssize_t write_waiting(void* cookie, const char* bytes, size_t count) {
    const int fd = static_cast<int>(reinterpret_cast<intptr_t>(cookie));
    size_t done = 0;
    // Start of the present stall, not of the whole write: each byte count taken moves it on, so a
    // slow reader that keeps reading is never timed out.
    int64_t since = now_ms();
    while (done < count) {
        const ssize_t n = write(fd, bytes + done, count - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            since = now_ms();
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return -1;
        struct pollfd ready {};
        ready.fd = fd;
        ready.events = POLLOUT;
        // Only a full 50 ms without readiness gets past this line; a ready descriptor or an
        // interrupted poll goes back to write. With the limit at 5000, about a hundred such waits
        // in a row end the write.
        if (poll(&ready, 1, 50) != 0) continue;
        // The user's wish is asked before the limit, so when both hold, ECANCELED is reported and
        // not ETIMEDOUT.
        if (write_give_up && write_give_up()) {
            given_up_by_user = true;
            errno = ECANCELED;
            return -1;
        }
        if (now_ms() - since >= stall_limit_ms) {
            errno = ETIMEDOUT;
            return -1;
        }
    }
    return static_cast<ssize_t>(done);
}

int close_waiting(void* cookie) {
    return close(static_cast<int>(reinterpret_cast<intptr_t>(cookie)));
}

// A stream whose writes never block for ever; null with the descriptor closed on failure.
FILE* waiting_stream(int fd, const char* mode) {
    const int status = fcntl(fd, F_GETFL);
    // With no read or seek function the stream can only be written. The descriptor itself travels
    // as the cookie, so there is nothing to allocate or free, and fclose closes it through
    // close_waiting.
    cookie_io_functions_t io{};
    io.write = write_waiting;
    io.close = close_waiting;
    FILE* stream = status < 0 || fcntl(fd, F_SETFL, status | O_NONBLOCK) != 0
                       ? nullptr
                       : fopencookie(reinterpret_cast<void*>(static_cast<intptr_t>(fd)), mode, io);
    if (!stream) {
        const int reason = errno;
        close(fd);
        errno = reason;
    }
    return stream;
}
struct sigaction pipe_action_before;

int write_in_place(const char* path, const uint8_t* bytes, size_t count) {
    // There is no O_TRUNC: the old bytes stay until they are written over, and the tail is cut
    // afterwards. Putting 4 bytes into a file of 10 writes bytes 0 to 3, then ftruncate drops the
    // other 6.
    int fd = open_without_waiting(path, O_WRONLY | O_CREAT);
    if (fd < 0) return -1;
    int result = write_all(fd, bytes, count) ? 0 : -1;
    struct stat st;
    // Only a regular file has a length to cut and blocks to sync; a device or FIFO is done once
    // its bytes are taken.
    if (result == 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        (ftruncate(fd, static_cast<off_t>(count)) != 0 || fsync(fd) != 0))
        result = -1;
    if (close(fd) != 0) result = -1;
    return result;
}

int sync_folder_of(const char* path) {
    const std::string folder = folder_of(path);
    int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
    // A folder that cannot be opened, for example one without read permission, is no failure: the
    // rename is done and only its sync is skipped.
    if (fd < 0) return 0;
    // Some file systems cannot sync a directory; the rename itself has happened.
    int result = fsync(fd) != 0 && errno != EINVAL ? -1 : 0;
    close(fd);
    return result;
}

// Writes a sibling file and renames it over the old one, so that a write that fails
// half-way leaves the earlier contents on disk. 1 when that cannot be done with the old
// file's owner, group and mode (the caller then writes in place), else 0 or -1.
int write_by_rename(const char* path, const uint8_t* bytes, size_t count, const struct stat* old) {
    size_t n = std::strlen(path);
    char* temp = heap_copy(path, n, 7);
    if (!temp) return -1;
    // Eight bytes: the dot, six X and the ending zero. mkstemp needs the X at the very end, and
    // the sibling must be in the same folder because rename cannot cross file systems.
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
        // The mask can only be read by setting it, so the second call puts it back. A mask of 022
        // gives a new file 0666 & ~022 = 0644, in place of the 0600 mkstemp made it with.
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    int result = 0;
    // Owner before mode, since a change of owner can clear the set-user-ID and set-group-ID bits
    // that fchmod then restores. Both come before the data, so a result of 1 costs no wasted
    // write.
    if (old && (old->st_uid != geteuid() || old->st_gid != getegid()) &&
        fchown(fd, old->st_uid, old->st_gid) != 0)
        result = 1;
    if (result == 0 && fchmod(fd, mode) != 0) result = 1;
    if (result == 0 && !write_all(fd, bytes, count)) result = -1;
    // The data must be on the disk before the rename; otherwise a crash could leave the name
    // leading to a file whose bytes never arrived.
    if (result == 0 && fsync(fd) != 0) result = -1;
    if (close(fd) != 0 && result == 0) result = -1;
    if (result == 0 && rename(temp, path) != 0) result = -1;
    // Every failure up to here leaves the sibling under its own name, so it is removed. After the
    // rename that name is gone, which is why the folder sync comes later; its -1 means the new
    // contents are in place but may not survive a crash.
    if (result != 0) unlink(temp);
    if (result == 0) result = sync_folder_of(path);
    std::free(temp);
    return result;
}

// Extended attributes (ACLs among them) belong to the inode and would not follow a rename.
bool has_extended_attributes(const char* path) {
#ifdef __linux__
    // With a size of 0 the call only tells how many bytes the names need. An error, as on a file
    // system without attributes, is negative and counts as none.
    return listxattr(path, nullptr, 0) > 0;
#else
    (void)path;
    return false;
#endif
}

// A file its owner made read-only, or one we may not write, is not ours to replace.
bool may_write(const char* path, const struct stat& st) {
    // The mode bits are looked at first because the superuser passes the access check even on a
    // 0444 file. AT_EACCESS asks for the effective user, the one the writes run as.
    return (st.st_mode & 0222) != 0 && faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) == 0;
}

} // namespace

// Writes on until all is taken, and waits without limit when a non-blocking descriptor is full. A
// length of 0 succeeds without a call. On false, some leading bytes may already be written.
bool write_all(int fd, const void* data, size_t length) {
    const char* bytes = static_cast<const char*>(data);
    while (length > 0) {
        const ssize_t n = write(fd, bytes, length);
        if (n > 0) {
            bytes += n;
            length -= static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            poll(&p, 1, -1);
        } else {
            return false;
        }
    }
    return true;
}

// pread leaves the file position alone. Bytes still in the stream's buffer are not seen, so writes
// made through the stream need a flush first. A short count does not tell an error from the end of
// the file.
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

// On false, the bytes before the failing call stay written; nothing is rolled back.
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

// stat follows links, so a symbolic link to the open file counts as the same file, as a hard link
// does.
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

bool is_regular_file(FILE* stream) {
    struct stat st;
    return fstat(fileno(stream), &st) == 0 && S_ISREG(st.st_mode);
}

bool is_directory(FILE* stream) {
    struct stat st;
    return fstat(fileno(stream), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_pipe(FILE* stream) {
    struct stat st;
    return fstat(fileno(stream), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

namespace {

FILE* open_named(const char* name, const char* mode, int extra_flags) {
    int flags;
    if (std::strcmp(mode, "rb") == 0) {
        flags = O_RDONLY;
    } else if (std::strcmp(mode, "rb+") == 0) {
        flags = O_RDWR;
    } else if (std::strcmp(mode, "wb") == 0) {
        flags = O_WRONLY | O_CREAT | O_TRUNC;
    } else {
        errno = EINVAL;
        return nullptr;
    }
    // Truncating or growing a file may need room that a pending release is about to give back;
    // reading needs none.
    if (flags != O_RDONLY) wait_released();
    const int fd = open_without_waiting(name, flags | extra_flags);
    if (fd < 0) return nullptr;
    struct stat st;
    // Only "wb" gets the waiting stream; a device opened with "rb+" is read and written blocking
    // through a plain stream.
    if ((flags & O_ACCMODE) == O_WRONLY && fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
        given_up_by_user = false;
        return waiting_stream(fd, mode);
    }
    FILE* stream = fdopen(fd, mode);
    if (!stream) {
        const int reason = errno;
        close(fd);
        errno = reason;
    }
    return stream;
}

} // namespace

FILE* open_user_file(const char* name, const char* mode) {
    return open_named(name, mode, 0);
}

FILE* open_file_not_linked(const char* name, const char* mode) {
    // O_NOFOLLOW looks at the last part of the name only; links among the folders before it are
    // still followed.
    return open_named(name, mode, O_NOFOLLOW);
}

bool may_follow_link(const char* name, bool named_by_user) {
    struct stat link;
    // A name that is missing or no link leaves nothing to follow, so opening it is left to succeed
    // or fail by itself.
    if (lstat(name, &link) != 0 || !S_ISLNK(link.st_mode)) return true;
    if (!named_by_user) return false;
    // The folder holding the link: "/tmp/x" gives "/tmp", "/x" gives "/", and "x" gives ".".
    const char* slash = std::strrchr(name, '/');
    const std::string folder = !slash ? "."
                               : slash == name
                                   ? "/"
                                   : std::string(name, static_cast<size_t>(slash - name));
    struct stat st;
    if (stat(folder.c_str(), &st) != 0) return false;
    const bool shared = (st.st_mode & S_ISVTX) && (st.st_mode & S_IWOTH);
    // In a 1777 folder owned by user 0, user 1000 may follow links owned by 1000 or 0, but not one
    // owned by 1001.
    return !shared || link.st_uid == geteuid() || link.st_uid == st.st_uid;
}

void hold_write_wait(bool (*give_up)()) {
    write_give_up = give_up;
    given_up_by_user = false;
}

void release_write_wait() {
    // The answer of write_given_up_by_user is left standing, so it can still be asked after the
    // hold has ended.
    write_give_up = nullptr;
}

bool write_given_up_by_user() {
    return given_up_by_user;
}

void set_write_stall_limit(int milliseconds) {
    stall_limit_ms = milliseconds;
}

void hold_broken_pipe() {
    // Only the outermost hold saves the old action; a nested one would save SIG_IGN and the
    // release would then restore that.
    if (held_pipe_signal++ != 0) return;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &pipe_action_before);
}

void release_broken_pipe() {
    // A release without a hold is ignored, so the count never drops below zero. With two holds,
    // the first release takes it from 2 to 1 and SIGPIPE stays ignored.
    if (held_pipe_signal == 0 || --held_pipe_signal != 0) return;
    sigaction(SIGPIPE, &pipe_action_before, nullptr);
}

bool file_size(const char* name, uint64_t* size) {
    struct stat st;
    if (stat(name, &st) != 0 || st.st_size < 0) return false;
    *size = static_cast<uint64_t>(st.st_size);
    return true;
}

namespace {

// Files given to release_later and not closed yet.
std::atomic<int> releasing{0};

void released() {
    // The count drops before the waiters are woken, so each one reads the new value.
    releasing.fetch_sub(1);
    releasing.notify_all();
}

} // namespace

int hold_file(const char* name) {
    // A path is all it takes: no permission is asked, nothing is read.
    return open(name, O_PATH | O_CLOEXEC);
}

void release_later(int held) {
    if (held < 0) return;
    // Counted before the thread exists, so a wait_released called straight after cannot miss it.
    releasing.fetch_add(1);
    // The thread takes no signal: one meant for the editor (held off around a rename) must
    // not be handled there instead.
    sigset_t all, before;
    sigfillset(&all);
    // A new thread inherits the mask of its maker, so signals are blocked around the creation and
    // the caller's mask is restored below.
    pthread_sigmask(SIG_SETMASK, &all, &before);
    try {
        std::thread([held] {
            close(held);
            released();
        }).detach();
    } catch (const std::system_error&) {
        // No thread could be started: the file is closed here, and the caller waits while its
        // blocks are freed.
        close(held);
        released();
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

int remove_file(const char* name) {
    // Not a link's target: only the name removed is held.
    const int held = open(name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    const int result = std::remove(name);
    // Closing the held file may change errno, and the caller needs the one std::remove left.
    const int reason = errno;
    release_later(held);
    errno = reason;
    return result;
}

void wait_released() {
    // wait returns once the value is no longer n, which may only mean 2 became 1, so the count is
    // read again until it is 0.
    for (int n = releasing.load(); n != 0; n = releasing.load()) releasing.wait(n);
}

FILE* create_new(const char* name, bool private_to_user) {
    wait_released();
    // O_EXCL makes the check and the creation one step, so two processes cannot both get the name.
    // The private mode is given here, so the file is never open to others, even briefly.
    int fd = open(name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, private_to_user ? 0600 : 0666);
    if (fd < 0) return nullptr;
    FILE* stream = fdopen(fd, "wb+");
    if (!stream) {
        int reason = errno;
        close(fd);
        // The name is certainly ours, as O_EXCL just made it, so no other file is removed.
        unlink(name);
        errno = reason;
    }
    return stream;
}

bool exists(const char* name) {
    struct stat st;
    return lstat(name, &st) == 0;
}

int make_folder(const char* path) {
    // Only the last part of the path is made; its parent must be there already.
    return mkdir(path, 0700) == 0 || errno == EEXIST ? 0 : -1;
}

bool would_make_for_another_user(const char* path) {
    struct stat st;
    if (geteuid() != 0 || lstat(path, &st) == 0) return false;
    // Climbs one folder at a time until one exists. For a missing "/home/u/.config/x" it tries
    // "/home/u/.config", then "/home/u", whose owner decides. A relative name with no slash left
    // gives false.
    std::string place = path;
    for (;;) {
        size_t slash = place.rfind('/');
        if (slash == std::string::npos) return false;
        // A slash at 0 is kept, or the root would become an empty name.
        place.resize(slash == 0 ? 1 : slash);
        if (stat(place.c_str(), &st) == 0) return st.st_uid != 0;
        if (slash == 0) return false;
    }
}

unsigned process_number() {
    return static_cast<unsigned>(getpid());
}

int replace_contents(const char* path, const uint8_t* bytes, size_t count) {
    if (!path || !*path) return -1;
    // Through a link to the file it names, so the link stays.
    char* resolved = realpath(path, nullptr);
    const char* target = resolved ? resolved : path;
    struct stat st;
    bool exists = stat(target, &st) == 0;
    // 1 stands for "write in place" and holds for a file with a second hard link, with extended
    // attributes, or that is no regular file. A file we may not write gets -1, which also rules
    // out that last resort.
    int result = 1;
    if (exists && !may_write(target, st))
        result = -1;
    else if (!exists ||
             (S_ISREG(st.st_mode) && st.st_nlink == 1 && !has_extended_attributes(target)))
        result = write_by_rename(target, bytes, count, exists ? &st : nullptr);
    // No sibling could be made with the old file's owner and mode, the file has other
    // names, or the name is a device: write the file itself.
    if (result > 0) result = write_in_place(target, bytes, count);
    std::free(resolved);
    return result;
}

} // namespace platform
