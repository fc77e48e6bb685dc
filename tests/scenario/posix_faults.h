#pragma once

#include <gtest/gtest.h>

#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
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

// What running this test again in a namespace of its own came to.
enum class Rerun { not_needed, done, impossible };

// Mounting needs root, or a user and mount namespace of one's own (as `unshare -rm` makes,
// which anyone may): a test that is not root runs once more in one, as this binary with
// this test alone, and its result is the test's. Call first; on done, return.
inline Rerun rerun_in_own_namespace() {
    constexpr const char* marker = "NIBLA_TEST_IN_NAMESPACE";
    if (geteuid() == 0 || std::getenv(marker)) return Rerun::not_needed;
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter =
        std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        auto put = [](const char* file, const std::string& text) {
            FILE* f = std::fopen(file, "w");
            bool ok = f && std::fputs(text.c_str(), f) >= 0;
            return f && std::fclose(f) == 0 && ok;
        };
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !put("/proc/self/setgroups", "deny") ||
            !put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            _exit(125);
        setenv(marker, "1", 1);
        execl("/proc/self/exe", "/proc/self/exe", filter.c_str(), static_cast<char*>(nullptr));
        _exit(126);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return Rerun::impossible;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 125) return Rerun::impossible;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "in a namespace of its own the test ended with status " << status;
    return Rerun::done;
}

// A tmpfs of the given size on a new directory, so that a disk really runs full; unmounted
// when it goes. ok() says whether the mount worked.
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
