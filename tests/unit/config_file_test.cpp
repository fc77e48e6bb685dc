/*
 * Tests how the attribute block is read, written and stored, and which path it is looked for
 * under. Each file test works in its own TempDir and compares whole blocks, so a single stray byte
 * fails. Reading starts from a block that already holds known bytes, which shows whether a refused
 * file left them alone. The path tests touch no files: they compare the returned text for a given
 * program name or, outside Windows, given environment variables.
 */
#include "config/config_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "config/attributes.h"
#include "platform/process.h"
#include "support/editor_fixture.h"
#include "unit/config_file_helpers.h"

namespace {

using namespace config_cases;

struct ReadCase {
    // Doubles as the test's name, where gtest takes only letters, digits and underscores, and no
    // name twice in a suite.
    const char* what;
    Bytes file;
    Bytes expected;
};

// gtest finds this by argument lookup; without it a failing case would be printed as the raw bytes
// of the struct.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.what;
}

class ReadAttributeFile : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadAttributeFile, GivesTheBlock) {
    TempDir dir;
    std::string path = dir.file("nibla32.cfg");
    write_file(path, GetParam().file);
    uint8_t block[attr::block_size];
    // Preset, because the reader may leave the block as it is: a file with a wrong mark must give
    // these bytes back, not a partly copied block.
    std::copy(defaults.begin(), defaults.end(), block);
    read_attribute_file(path.c_str(), block);
    EXPECT_EQ(block_of(block), GetParam().expected);
}

// Takes its bytes by value, so the shared custom block stays intact for the other cases. The index
// is not checked and must lie inside the block.
Bytes with_byte(Bytes bytes, size_t at, uint8_t value) {
    bytes[at] = value;
    return bytes;
}

Bytes joined(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The six bytes ATTRS: decide whether a file counts. With them complete, a short file is accepted
// and the rest becomes zero: ten bytes are the mark and four values, followed by five zeros to
// fill the 15. Five bytes lack the colon, so the block keeps the defaults. Bytes after the first
// block are ignored, even if they form a second valid one.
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
    // Starts from custom, not from the defaults, so a reader that filled in the defaults for a
    // missing file would be caught.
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
#ifdef _WIN32
    // The skip returns from the test body, so the comparison below does not run there.
    GTEST_SKIP() << "Windows tells the program's path itself, whatever it was started as";
#endif
    EXPECT_EQ(free_string(config_path_for(GetParam().program)), GetParam().config);
}

// With a dot in the file name, the last three characters make way for cfg: Nibla32.exe becomes
// Nibla32.cfg, while nibla.sh loses its dot too. With no dot in the name, .cfg is appended; the
// dots in ./ and in the folder nibla-1.2 do not count. The name .x is shorter than three
// characters, so replacing would eat the slash, and it is appended to as well.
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

#ifdef _WIN32
// The program's own path, whatever it was started as: nibla32.exe gives nibla32.cfg.
TEST(ConfigPathForTheModule, ReplacesItsExe) {
    const std::string path = free_string(config_path_for("nibla32"));
    EXPECT_TRUE(path.ends_with("\\unit_tests.cfg")) << path;
    // A different argument must give the same path, which shows that the argument plays no part
    // here.
    EXPECT_EQ(free_string(config_path_for("C:/elsewhere/other.exe")), path);
}
#endif

TEST(WriteAttributeFile, WritesExactlyTheBlockOverALongerFile) {
    TempDir dir;
    std::string path = dir.file("nibla32.cfg");
    // 100 bytes are more than a block, so a write that did not shorten the file would leave 0xEE
    // bytes at its end.
    write_file(path, Bytes(100, 0xEE));
    using std::filesystem::perms;
    // Mode 0640 differs from the 0644 that a new file gets under the common umask 022, so losing
    // the old mode would show.
    const perms mode = perms::owner_read | perms::owner_write | perms::group_read;
    std::filesystem::permissions(path, mode);
    ASSERT_EQ(write_attribute_file(path.c_str(), custom.data()), 0);
    EXPECT_EQ(read_file(path), custom);
#ifndef _WIN32
    // Windows files have no mode bits to keep.
    EXPECT_EQ(std::filesystem::status(path).permissions() & perms::all, mode);
#endif
    // A working file left behind by the write would appear here as a second name.
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"nibla32.cfg"});
}

TEST(WriteAttributeFile, ReportsAFileThatCannotBeMade) {
    TempDir dir;
    // Writing does not create folders; that is left to store_attribute_file, tested below.
    EXPECT_EQ(write_attribute_file(dir.file("no/such/dir/nibla32.cfg").c_str(), custom.data()), -1);
    EXPECT_EQ(write_attribute_file(nullptr, custom.data()), -1);
}

// Windows keeps them in %APPDATA% (config_place_win32_test.cpp).
#ifndef _WIN32
struct PlaceCase {
    const char* what;
    // Null, empty and relative values are separate cases with one result: the path is built from
    // HOME and .config instead.
    const char* config_home;
    const char* home;
    const char* expected;
};

void PrintTo(const PlaceCase& c, std::ostream* os) {
    *os << c.what;
}

class UserConfigPath : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(UserConfigPath, FollowsTheBaseDirectoryRules) {
    // Both variables are held by named objects because they must last through both lookups below;
    // an unnamed temporary would be gone at the end of its own line.
    ScopedEnv config_home("XDG_CONFIG_HOME", GetParam().config_home);
    ScopedEnv home("HOME", GetParam().home);
    EXPECT_EQ(free_string(user_config_path()), GetParam().expected);
    // Where the settings stay beside the program, the user's own file is never used.
    const std::string settings = platform::settings_beside_program()
                                     ? free_string(config_path_for("/usr/bin/nibla32"))
                                     : GetParam().expected;
    EXPECT_EQ(free_string(settings_path_for("/usr/bin/nibla32")), settings);
}

INSTANTIATE_TEST_SUITE_P(Places, UserConfigPath,
                         ::testing::Values(PlaceCase{"config_home", "/x/conf", "/home/u",
                                                     "/x/conf/nibla32/nibla32.cfg"},
                                           PlaceCase{"home_only", nullptr, "/home/u",
                                                     "/home/u/.config/nibla32/nibla32.cfg"},
                                           PlaceCase{"empty_config_home", "", "/home/u",
                                                     "/home/u/.config/nibla32/nibla32.cfg"},
                                           // Relative values are to be ignored.
                                           PlaceCase{"relative_config_home", "conf", "/home/u",
                                                     "/home/u/.config/nibla32/nibla32.cfg"}),
                         [](const auto& info) { return std::string(info.param.what); });
#endif

// Only home exists at first, so the store has to make .config and then nibla32 inside it before it
// can write the file.
TEST(StoreAttributeFile, MakesTheMissingFoldersForTheUserOnly) {
    TempDir dir;
    using std::filesystem::perms;
    ASSERT_TRUE(std::filesystem::create_directory(dir.file("home")));
    const perms open_mode = perms::owner_all | perms::group_read | perms::group_exec |
                            perms::others_read | perms::others_exec;
    // Set explicitly, since the mode create_directory gives depends on the umask. 0755 also
    // differs from the 0700 expected of new folders, so a changed parent would be noticed.
    std::filesystem::permissions(dir.file("home"), open_mode);
    std::string path = dir.file("home/.config/nibla32/nibla32.cfg");
    ASSERT_EQ(store_attribute_file(path.c_str(), custom.data()), 0);
    EXPECT_EQ(read_file(path), custom);
#ifndef _WIN32
    // Windows folders have no mode bits: they take their rights from their parent.
    auto mode = [](const std::string& p) {
        return std::filesystem::status(p).permissions() & perms::all;
    };
    EXPECT_EQ(mode(dir.file("home/.config")), perms::owner_all);
    EXPECT_EQ(mode(dir.file("home/.config/nibla32")), perms::owner_all);
    // A folder that was there keeps its mode.
    EXPECT_EQ(mode(dir.file("home")), open_mode);
#endif
    // A plain file stands where a folder is needed, so the folders cannot be made and the store
    // must report -1.
    write_file(dir.file("plain"), {1});
    EXPECT_EQ(store_attribute_file(dir.file("plain/nibla32/nibla32.cfg").c_str(), custom.data()),
              -1);
}

// Replacing the file by renaming a new one over it would break the link: path would hold the new
// block and other still the defaults. Reading custom through the second name proves that the same
// file was written.
TEST(WriteAttributeFile, AFileWithTwoNamesIsWrittenInPlace) {
    TempDir dir;
    std::string path = dir.file("nibla32.cfg");
    std::string other = dir.file("other.cfg");
    write_file(path, defaults);
    std::filesystem::create_hard_link(path, other);
    ASSERT_EQ(write_attribute_file(path.c_str(), custom.data()), 0);
    EXPECT_EQ(read_file(other), custom);
}

} // namespace
