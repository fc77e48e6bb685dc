/*
 * Lists, opens, locks and syncs files through POSIX calls, keeping no state of its own between
 * them. The lock is flock's: it belongs to the open file, not to a name, and the kernel drops it
 * when a process dies, so a killed save no longer looks like a running one. Failures come back as
 * an empty result, null or false, except from the folder sync, which reports nothing.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/save_notes.h"

namespace platform {

std::vector<std::string> names_in(const std::string& folder, const char* prefix,
                                  const char* suffix) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return names;
    const size_t prefix_length = std::strlen(prefix);
    const size_t suffix_length = std::strlen(suffix);
    const char* separator = folder.empty() || folder.back() == '/' ? "" : "/";
    while (const dirent* entry = readdir(dir)) {
        const size_t length = std::strlen(entry->d_name);
        // The length test keeps the suffix offset inside the name and the two parts from
        // overlapping: "ab" and "bc" do not match "abc".
        if (length < prefix_length + suffix_length ||
            std::strncmp(entry->d_name, prefix, prefix_length) != 0 ||
            std::strcmp(entry->d_name + length - suffix_length, suffix) != 0)
            continue;
        names.push_back(folder + separator + entry->d_name);
    }
    closedir(dir);
    return names;
}

FILE* open_own_file(const char* name) {
    // O_NONBLOCK keeps a FIFO from stalling the open; type and owner are then checked on the
    // descriptor, so renaming the file meanwhile changes nothing.
    const int fd = open(name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
        close(fd);
        errno = EPERM;
        return nullptr;
    }
    FILE* stream = fdopen(fd, "rb");
    if (!stream) close(fd);
    return stream;
}

bool lock_while_open(FILE* stream) {
    return flock(fileno(stream), LOCK_EX | LOCK_NB) == 0;
}

bool locked_elsewhere(FILE* stream) {
    const int fd = fileno(stream);
    // Must not be asked of the stream that holds the lock: this would convert its lock, then drop
    // it.
    if (flock(fd, LOCK_SH | LOCK_NB) == 0) {
        flock(fd, LOCK_UN);
        return false;
    }
    return errno == EWOULDBLOCK;
}

void sync_folder_of_name(const char* name) {
    const char* slash = std::strrchr(name, '/');
    const std::string folder = !slash ? "."
                               : slash == name
                                   ? "/"
                                   : std::string(name, static_cast<size_t>(slash - name));
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

std::string full_path_of(const char* name) {
    // Resolves symbolic links, so the file must exist; the buffer is malloc'ed and freed here.
    char* real = realpath(name, nullptr);
    if (!real) return {};
    std::string path = real;
    std::free(real);
    return path;
}

} // namespace platform
