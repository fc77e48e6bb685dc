#include "config/config_file.h"

#include <dirent.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "config/attributes.h"
#include "support/editor_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

const Bytes defaults = {'A',  'T',  'T',  'R',  'S',  ':',  0x17, 0x97,
                        0x9E, 0x1E, 0x4F, 0xCF, 0x71, 0x79, 0x70};
const Bytes custom = {'A',  'T',  'T',  'R',  'S',  ':',  0x01, 0x02,
                      0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x1F};

Bytes block_of(const uint8_t* block) {
    return Bytes(block, block + attr::block_size);
}

std::string free_string(char* text) {
    std::string s = text ? text : "<null>";
    std::free(text);
    return s;
}

std::vector<std::string> names_in(const std::string& path) {
    std::vector<std::string> names;
    if (DIR* d = opendir(path.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.' || (e->d_name[1] && e->d_name[1] != '.'))
                names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

struct ReadCase {
    const char* what;
    Bytes file;
    Bytes expected;
};

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.what;
}

class ReadAttributeFile : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadAttributeFile, GivesTheBlock) {
    TempDir dir;
    std::string path = dir.file("nibla32.cfg");
    write_file(path, GetParam().file);
    uint8_t block[attr::block_size];
    std::copy(defaults.begin(), defaults.end(), block);
    read_attribute_file(path.c_str(), block);
    EXPECT_EQ(block_of(block), GetParam().expected);
}

Bytes with_byte(Bytes bytes, size_t at, uint8_t value) {
    bytes[at] = value;
    return bytes;
}

Bytes joined(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadAttributeFile,
    ::testing::Values(ReadCase{"defaults", defaults, defaults}, ReadCase{"custom", custom, custom},
                      ReadCase{"wrong_first", with_byte(custom, 0, 'a'), defaults},
                      ReadCase{"wrong_third", with_byte(custom, 2, 'X'), defaults},
                      ReadCase{"wrong_colon", with_byte(custom, 5, ';'), defaults},
                      ReadCase{
                          "ten_bytes",
                          Bytes(custom.begin(), custom.begin() + 10),
                          {'A', 'T', 'T', 'R', 'S', ':', 0x01, 0x02, 0x03, 0x04, 0, 0, 0, 0, 0}},
                      ReadCase{"magic_only",
                               Bytes(custom.begin(), custom.begin() + 6),
                               {'A', 'T', 'T', 'R', 'S', ':', 0, 0, 0, 0, 0, 0, 0, 0, 0}},
                      ReadCase{"five_bytes", Bytes(custom.begin(), custom.begin() + 5), defaults},
                      ReadCase{"empty", {}, defaults},
                      ReadCase{"longer", joined(custom, {0xAA, 0xBB, 'A', 'T', 'T'}), custom},
                      ReadCase{"block_twice", joined(custom, defaults), custom}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(ReadAttributeFileMissing, LeavesTheBlock) {
    TempDir dir;
    uint8_t block[attr::block_size];
    std::copy(custom.begin(), custom.end(), block);
    read_attribute_file(dir.file("absent.cfg").c_str(), block);
    read_attribute_file(dir.path().c_str(), block); // a directory reads nothing
    read_attribute_file(nullptr, block);
    EXPECT_EQ(block_of(block), custom);
}

struct NameCase {
    const char* program;
    const char* config;
};

void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.program;
}

class ConfigPathFor : public ::testing::TestWithParam<NameCase> {};

TEST_P(ConfigPathFor, StandsBesideTheProgram) {
    EXPECT_EQ(free_string(config_path_for(GetParam().program)), GetParam().config);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ConfigPathFor,
    ::testing::Values(NameCase{"/usr/local/bin/nibla32", "/usr/local/bin/nibla32.cfg"},
                      NameCase{"./nibla32", "./nibla32.cfg"},
                      NameCase{"C:/Tools/Nibla32.exe", "C:/Tools/Nibla32.cfg"},
                      NameCase{"/opt/nibla-1.2/nibla32", "/opt/nibla-1.2/nibla32.cfg"},
                      // The rule counts characters, not the extension.
                      NameCase{"bin/nibla.sh", "bin/niblacfg"},
                      // Replacing would name the program itself.
                      NameCase{"/opt/nibla.cfg", "/opt/nibla.cfg.cfg"},
                      NameCase{"/opt/.x", "/opt/.x.cfg"}));

TEST(ConfigPathForBareName, UsesTheRunningProgramNotTheCurrentDirectory) {
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) GTEST_SKIP() << "no /proc/self/exe";
    exe[n] = 0;
    TempDir dir;
    std::string path = free_string(config_path_for("nibla32"));
    EXPECT_EQ(path, std::string(exe) + ".cfg");
    EXPECT_NE(path.rfind(dir.path(), 0), 0u);
}

TEST(WriteAttributeFile, WritesExactlyTheBlockOverALongerFile) {
    TempDir dir;
    std::string path = dir.file("nibla32.cfg");
    write_file(path, Bytes(100, 0xEE));
    chmod(path.c_str(), 0640);
    ASSERT_EQ(write_attribute_file(path.c_str(), custom.data()), 0);
    EXPECT_EQ(read_file(path), custom);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"nibla32.cfg"});
}

TEST(WriteAttributeFile, WritesThroughALink) {
    TempDir dir;
    std::string real = dir.file("real.cfg");
    std::string link = dir.file("nibla32.cfg");
    write_file(real, defaults);
    ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
    ASSERT_EQ(write_attribute_file(link.c_str(), custom.data()), 0);
    struct stat st;
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(read_file(real), custom);
}

TEST(WriteAttributeFile, ReportsAFileThatCannotBeMade) {
    TempDir dir;
    EXPECT_EQ(write_attribute_file(dir.file("no/such/dir/nibla32.cfg").c_str(), custom.data()), -1);
    EXPECT_EQ(write_attribute_file(nullptr, custom.data()), -1);
}

TEST(WriteAttributeFile, ReportsAFullDevice) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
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
    void (*old_handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = old_limit;
    limit.rlim_cur = 10;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    int result = write_attribute_file(path.c_str(), custom.data());
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(read_file(path), defaults);
}

struct PlaceCase {
    const char* what;
    const char* config_home;
    const char* home;
    const char* expected; // null: the password file's home
};

void PrintTo(const PlaceCase& c, std::ostream* os) {
    *os << c.what;
}

class UserConfigPath : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(UserConfigPath, FollowsTheBaseDirectoryRules) {
    ScopedEnv config_home("XDG_CONFIG_HOME", GetParam().config_home);
    ScopedEnv home("HOME", GetParam().home);
    std::string expected;
    if (GetParam().expected) {
        expected = GetParam().expected;
    } else {
        const passwd* user = getpwuid(getuid());
        if (!user || user->pw_dir[0] != '/') GTEST_SKIP() << "no home in the password file";
        expected = std::string(user->pw_dir) + "/.config/nibla32/nibla32.cfg";
    }
    EXPECT_EQ(free_string(user_config_path()), expected);
    EXPECT_EQ(free_string(settings_path_for("/usr/bin/nibla32")), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Places, UserConfigPath,
    ::testing::Values(
        PlaceCase{"config_home", "/x/conf", "/home/u", "/x/conf/nibla32/nibla32.cfg"},
        PlaceCase{"home_only", nullptr, "/home/u", "/home/u/.config/nibla32/nibla32.cfg"},
        PlaceCase{"empty_config_home", "", "/home/u", "/home/u/.config/nibla32/nibla32.cfg"},
        // Relative values are to be ignored.
        PlaceCase{"relative_config_home", "conf", "/home/u", "/home/u/.config/nibla32/nibla32.cfg"},
        PlaceCase{"no_home", nullptr, nullptr, nullptr},
        PlaceCase{"relative_home", nullptr, "home", nullptr}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(StoreAttributeFile, MakesTheMissingFoldersForTheUserOnly) {
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("home").c_str(), 0755), 0);
    std::string path = dir.file("home/.config/nibla32/nibla32.cfg");
    ASSERT_EQ(store_attribute_file(path.c_str(), custom.data()), 0);
    EXPECT_EQ(read_file(path), custom);
    struct stat st;
    ASSERT_EQ(stat(dir.file("home/.config").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(dir.file("home/.config/nibla32").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A folder that was there keeps its mode.
    ASSERT_EQ(stat(dir.file("home").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    write_file(dir.file("plain"), {1});
    EXPECT_EQ(store_attribute_file(dir.file("plain/nibla32/nibla32.cfg").c_str(), custom.data()),
              -1);
}

constexpr uid_t nobody = 65534;

// With a plain user's HOME (as sudo may pass it), root makes nothing in that home that the
// user could not remove; a file the user already has is written and stays theirs.
TEST(StoreAttributeFile, RootMakesNothingInAnotherUsersFolder) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
    TempDir dir;
    std::string home = dir.file("home");
    ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
    ASSERT_EQ(chown(home.c_str(), nobody, nobody), 0);
    std::string path = home + "/.config/nibla32/nibla32.cfg";
    EXPECT_EQ(store_attribute_file(path.c_str(), custom.data()), -1);
    EXPECT_EQ(names_in(home), std::vector<std::string>{});

    std::string own = home + "/nibla32.cfg";
    write_file(own, defaults);
    ASSERT_EQ(chown(own.c_str(), nobody, nobody), 0);
    EXPECT_EQ(store_attribute_file(own.c_str(), custom.data()), 0);
    EXPECT_EQ(read_file(own), custom);
    struct stat st;
    ASSERT_EQ(stat(own.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, nobody);
}

// Writes the block from a child process running as the user; its result, or 99 when the
// child could not become that user.
int write_as(uid_t user, const std::string& path, const uint8_t* block) {
    pid_t pid = fork();
    if (pid == 0) {
        if (user != 0 && (setgroups(0, nullptr) != 0 || setresgid(user, user, user) != 0 ||
                          setresuid(user, user, user) != 0))
            _exit(99);
        _exit(write_attribute_file(path.c_str(), block) == 0 ? 0 : 1);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return 98;
    return WEXITSTATUS(status);
}

struct RightsCase {
    const char* what;
    uid_t owner;
    mode_t mode;
    uid_t writer;
    bool written;
};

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
    EXPECT_EQ(after.st_mode & 07777, c.mode);
    if (!c.written) {
        EXPECT_EQ(after.st_ino, before.st_ino);
    }
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"nibla32.cfg"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteAttributeFileRights,
    ::testing::Values(RightsCase{"own_read_only", nobody, 0444, nobody, false},
                      RightsCase{"read_only_even_for_root", 0, 0444, 0, false},
                      RightsCase{"another_users_file", 0, 0644, nobody, false},
                      RightsCase{"another_users_file_we_may_write", 0, 0666, nobody, true},
                      RightsCase{"a_users_file_written_by_root", nobody, 0640, 0, true},
                      RightsCase{"own_file", nobody, 0600, nobody, true}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(WriteAttributeFile, AFileWithTwoNamesIsWrittenInPlace) {
    TempDir dir;
    std::string path = dir.file("nibla32.cfg");
    std::string other = dir.file("other.cfg");
    write_file(path, defaults);
    ASSERT_EQ(link(path.c_str(), other.c_str()), 0);
    ASSERT_EQ(write_attribute_file(path.c_str(), custom.data()), 0);
    EXPECT_EQ(read_file(other), custom);
}

} // namespace
