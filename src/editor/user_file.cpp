/*
 * Opens files without waiting on a FIFO, tells pipes and sockets from seekable files, and keeps
 * SIGPIPE from ending the program while a guard object lives.
 */
#include "editor/user_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

FILE* open_user_file(const char* name, const char* mode) {
    int flags;
    if (std::strcmp(mode, "rb") == 0)
        flags = O_RDONLY;
    else if (std::strcmp(mode, "rb+") == 0)
        flags = O_RDWR;
    else if (std::strcmp(mode, "wb") == 0)
        flags = O_WRONLY | O_CREAT | O_TRUNC;
    else {
        // Other modes are refused before anything is opened.
        errno = EINVAL;
        return nullptr;
    }
    // O_NONBLOCK only for the open itself; O_NOCTTY: a terminal named as a destination
    // must not become ours.
    const int fd = open(name, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    // The other status flags are read first, so that clearing O_NONBLOCK keeps them.
    const int status = fcntl(fd, F_GETFL);
    FILE* stream =
        status < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0 ? nullptr : fdopen(fd, mode);
    if (!stream) {
        // close may change errno, and the caller needs the reason of the first failure.
        const int reason = errno;
        close(fd);
        errno = reason;
        return nullptr;
    }
    return stream;
}

bool is_unseekable(FILE* stream) {
    struct stat st;
    return fstat(fileno(stream), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

BrokenPipeIgnored::BrokenPipeIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &old);
}

// Puts back whatever action was set before, so guards must end in reverse order.
BrokenPipeIgnored::~BrokenPipeIgnored() {
    sigaction(SIGPIPE, &old, nullptr);
}
