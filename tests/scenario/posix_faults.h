#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <functional>

// Faults that only a POSIX process can inject on itself.
namespace fileops {

// From now on this process's files may not grow past limit bytes: such writes fail with
// EFBIG instead of killing it. Meant for a child of in_child.
inline bool limit_file_size(rlim_t limit) {
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit r {};
    if (getrlimit(RLIMIT_FSIZE, &r) != 0) return false;
    r.rlim_cur = limit;
    return setrlimit(RLIMIT_FSIZE, &r) == 0;
}

// Runs body in a child process; returns its exit status (the body's result), -1 if it died.
inline int in_child(const std::function<int()>& body) {
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int code = body();
        std::fflush(nullptr);
        _exit(code);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace fileops
