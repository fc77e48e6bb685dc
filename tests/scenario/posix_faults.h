#pragma once

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <string>

#include "console/keyboard.h"
#include "support/memory_device.h"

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

// Gives up root for good in this process (a child of in_child): files are then checked as
// for anyone else.
inline bool become_nobody() {
    return setgroups(0, nullptr) == 0 && setresgid(65534, 65534, 65534) == 0 &&
           setresuid(65534, 65534, 65534) == 0;
}

// Each check that fails in a child gives its own exit status: the first failing one's
// number, counted from 11.
struct ChildChecks {
    int code = 0;
    int number = 10;
    void operator()(bool ok) {
        ++number;
        if (!ok && code == 0) code = number;
    }
};

// A tmpfs of the given size on a new directory, so that a disk really runs full; unmounted
// when it goes. Mounting needs root: ok() says whether it worked.
class SmallDisk {
  public:
    SmallDisk(const std::string& where, size_t bytes) : dir(where) {
        mkdir(dir.c_str(), 0755);
        const std::string options = "size=" + std::to_string(bytes);
        mounted = mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted) umount2(dir.c_str(), MNT_DETACH);
        rmdir(dir.c_str());
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool ok() const { return mounted; }
    const std::string& path() const { return dir; }
    std::string file(const std::string& name) const { return dir + "/" + name; }

  private:
    std::string dir;
    bool mounted = false;
};

} // namespace fileops
