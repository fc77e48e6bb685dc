/*
 * Runs the configuration-file functions on real files, links and users, and checks both what they
 * return and what is then on disk. Cases that need root, /proc or /dev/full skip themselves where
 * these are missing. The file size limit is put back before the checks, and another user's
 * identity is taken on only in a forked child, so the test process keeps its own rights.
 */
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "config/attributes.h"
#include "config/config_file.h"
#include "support/editor_fixture.h"
#include "unit/config_file_helpers.h"

namespace {

using namespace config_cases;

TEST(ConfigPathForBareName, UsesTheRunningProgramNotTheCurrentDirectory) {
    char exe[4096];
    // readlink writes no terminating null, so one byte is kept free for it.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) GTEST_SKIP() << "no /proc/self/exe";
    exe[n] = 0;
    TempDir dir;
    std::string path = free_string(config_path_for("nibla32"));
    EXPECT_EQ(path, std::string(exe) + ".cfg");
    // Searching backwards from position 0 can match only at the start, so 0 would mean that the
    // path lies in the temporary folder.
    EXPECT_NE(path.rfind(dir.path(), 0), 0u);
}

TEST(WriteAttributeFile, WritesThroughALink) {
    TempDir dir;
    std::string real = dir.file("real.cfg");
    std::string link = dir.file("nibla32.cfg");
    write_file(real, defaults);
    ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
    ASSERT_EQ(write_attribute_file(link.c_str(), custom.data()), 0);
    // lstat looks at the link itself, where stat would follow it. Had a new file been renamed over
    // the link, this would be a regular file and real.cfg would still hold the defaults.
    struct stat st;
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(read_file(real), custom);
}

TEST(WriteAttributeFile, ReportsAFullDevice) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    // The device opens normally and then refuses the data for lack of space. With buffered output
    // that shows only at the flush or close, so those results count too.
    EXPECT_EQ(write_attribute_file("/dev/full", custom.data()), -1);
}

// A write that stops part-way (here at a 10-byte file size limit) is a failure, and the
// colours stored before stay on disk.
TEST(WriteAttributeFile, AShortWriteKeepsTheEarlierFile) {
    TempDir dir;
    std::string path = dir.file("nibla32.cfg");
    write_file(path, defaults);
    struct rlimit old_limit;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    // Going over the limit raises SIGXFSZ, which by default ends the process. When it is ignored,
    // the write fails with an error instead.
    void (*old_handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = old_limit;
    // Of the 15 bytes only 10 fit. The hard limit stays as it was, so the soft one can be raised
    // again without privileges.
    limit.rlim_cur = 10;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    int result = write_attribute_file(path.c_str(), custom.data());
    // Restored before the checks, since the limit holds for the whole process, including a test
    // report written to a file.
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(read_file(path), defaults);
}

// Without a usable HOME the password file's home is taken.
class UserConfigPathWithoutHome : public ::testing::TestWithParam<const char*> {};

TEST_P(UserConfigPathWithoutHome, FallsBackToThePasswordFile) {
    const passwd* user = getpwuid(getuid());
    if (!user || user->pw_dir[0] != '/') GTEST_SKIP() << "no home in the password file";
    const std::string expected = std::string(user->pw_dir) + "/.config/nibla32/nibla32.cfg";
    ScopedEnv config_home("XDG_CONFIG_HOME", nullptr);
    ScopedEnv home("HOME", GetParam());
    EXPECT_EQ(free_string(user_config_path()), expected);
    EXPECT_EQ(free_string(settings_path_for("/usr/bin/nibla32")), expected);
}

// The two unusable values: null, and a path that is not absolute.
INSTANTIATE_TEST_SUITE_P(Places, UserConfigPathWithoutHome, ::testing::Values(nullptr, "home"),
                         [](const auto& info) {
                             return std::string(info.param ? "relative_home" : "no_home");
                         });

// Serves as both user and group id. The calls take plain numbers, so no such account has to exist.
constexpr uid_t nobody = 65534;

// With a plain user's HOME (as sudo may pass it), root makes nothing in that home that the
// user could not remove; a file the user already has is written and stays theirs.
TEST(StoreAttributeFile, RootMakesNothingInAnotherUsersFolder) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give a folder to another user";
    TempDir dir;
    std::string home = dir.file("home");
    ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
    ASSERT_EQ(chown(home.c_str(), nobody, nobody), 0);
    std::string path = home + "/.config/nibla32/nibla32.cfg";
    // The folders above the file do not exist yet, so storing it would mean making them; the empty
    // home shows that not even .config was left behind.
    EXPECT_EQ(store_attribute_file(path.c_str(), custom.data()), -1);
    EXPECT_EQ(names_in(home), std::vector<std::string>{});

    std::string own = home + "/nibla32.cfg";
    write_file(own, defaults);
    ASSERT_EQ(chown(own.c_str(), nobody, nobody), 0);
    EXPECT_EQ(store_attribute_file(own.c_str(), custom.data()), 0);
    EXPECT_EQ(read_file(own), custom);
    struct stat st;
    ASSERT_EQ(stat(own.c_str(), &st), 0);
    // A file that root had made anew in its place would belong to uid 0.
    EXPECT_EQ(st.st_uid, nobody);
}

// Writes the block from a child process running as the user; its result, or 99 when the
// child could not become that user.
int write_as(uid_t user, const std::string& path, const uint8_t* block) {
    // A process that gives up root for good cannot take it back, so this happens in a child. It
    // leaves through _exit, which neither runs the parent's exit handlers nor writes out its
    // copied buffers a second time.
    pid_t pid = fork();
    if (pid == 0) {
        // The order matters: once the user id is given up, the process may no longer change its
        // groups. Emptying the list drops root's extra groups, which could still grant access.
        if (user != 0 && (setgroups(0, nullptr) != 0 || setresgid(user, user, user) != 0 ||
                          setresuid(user, user, user) != 0))
            _exit(99);
        _exit(write_attribute_file(path.c_str(), block) == 0 ? 0 : 1);
    }
    int status = 0;
    // 98 stands for a failed fork or wait, or a child ended by a signal. Like 99 it is neither 0
    // nor 1, so a case can never pass by it.
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return 98;
    return WEXITSTATUS(status);
}

// One file and one writer. The owner's number is used for the group as well, and written tells
// whether the write must succeed.
struct RightsCase {
    const char* what;
    uid_t owner;
    mode_t mode;
    uid_t writer;
    bool written;
};

// GoogleTest finds this by argument type and shows the case's name in place of its raw bytes.
void PrintTo(const RightsCase& c, std::ostream* os) {
    *os << c.what;
}

class WriteAttributeFileRights : public ::testing::TestWithParam<RightsCase> {};

// In a folder where everyone may make files, so that a rename over the file would work.
TEST_P(WriteAttributeFileRights, TouchesOnlyWhatWeMayWriteAndKeepsOwnerAndMode) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as two users";
    const RightsCase& c = GetParam();
    TempDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    std::string path = dir.file("nibla32.cfg");
    write_file(path, defaults);
    ASSERT_EQ(chown(path.c_str(), c.owner, c.owner), 0);
    ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
    struct stat before;
    ASSERT_EQ(stat(path.c_str(), &before), 0);

    EXPECT_EQ(write_as(c.writer, path, custom.data()), c.written ? 0 : 1);

    EXPECT_EQ(read_file(path), c.written ? custom : defaults);
    struct stat after;
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, c.owner);
    EXPECT_EQ(after.st_gid, c.owner);
    // The mask keeps the permission bits and drops the file type that st_mode also holds.
    EXPECT_EQ(after.st_mode & 07777, c.mode);
    if (!c.written) {
        // Only a refused write must leave the very same inode; a successful one may replace the
        // file if owner and mode are kept.
        EXPECT_EQ(after.st_ino, before.st_ino);
    }
    // Whether written or refused, no temporary file may stay behind.
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"nibla32.cfg"});
}

// For nobody, root's 0644 file gives others no write bit, so the result is 1 and the defaults
// stay; 0666 gives it, so the result is 0. Root passes the system's permission check even on 0444,
// so that refusal has to come from write_attribute_file itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriteAttributeFileRights,
    ::testing::Values(RightsCase{"own_read_only", nobody, 0444, nobody, false},
                      RightsCase{"read_only_even_for_root", 0, 0444, 0, false},
                      RightsCase{"another_users_file", 0, 0644, nobody, false},
                      RightsCase{"another_users_file_we_may_write", 0, 0666, nobody, true},
                      RightsCase{"a_users_file_written_by_root", nobody, 0640, 0, true},
                      RightsCase{"own_file", nobody, 0600, nobody, true}),
    [](const auto& info) { return std::string(info.param.what); });

} // namespace
