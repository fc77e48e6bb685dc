// The Windows file calls with names outside the ANSI code page and past the old 260
// character limit. This test program has no manifest, so its narrow calls still use the
// ANSI code page: a platform call that went through them fails here.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "platform/file_io.h"
#include "platform/files.h"
#include "platform/process.h"
#include "support/editor_fixture.h"
#include "unit/config_file_helpers.h"

namespace {

namespace fs = std::filesystem;

fs::path from_utf8(const std::string& name) {
    return fs::path(std::u8string(name.begin(), name.end()));
}

// Through the wide calls of the C runtime, independently of the code under test.
std::string read_wide(const std::string& name) {
    FILE* f = _wfopen(from_utf8(name).wstring().c_str(), L"rb");
    if (!f) return "<missing>";
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
    return text;
}

void write_wide(const std::string& name, const std::string& text) {
    FILE* f = _wfopen(from_utf8(name).wstring().c_str(), L"wb");
    ASSERT_NE(f, nullptr) << name;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// A folder whose full path is well past 300 characters.
std::string long_folder(const TempDir& dir) {
    std::string path = dir.path();
    for (int i = 0; i < 6; ++i) path += "/" + std::string(48, static_cast<char>('a' + i));
    std::error_code error;
    fs::create_directories(from_utf8(path), error);
    EXPECT_FALSE(error) << error.message();
    return path;
}

// The C++ library's own removal stops at 260 characters: the deep folders go by the
// system's long form first.
struct LongFolderRemoved {
    const TempDir& dir;
    ~LongFolderRemoved() {
        const fs::path top = from_utf8(dir.path() + "/" + std::string(48, 'a')).make_preferred();
        remove_tree(L"\\\\?\\" + top.wstring());
    }
    static void remove_tree(const std::wstring& path) {
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring entry = found.cFileName;
                if (entry == L"." || entry == L"..") continue;
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    remove_tree(path + L"\\" + entry);
                else
                    DeleteFileW((path + L"\\" + entry).c_str());
            } while (FindNextFileW(search, &found));
            FindClose(search);
        }
        RemoveDirectoryW(path.c_str());
    }
};

struct NameCase {
    const char* what;
    std::string (*name)(const TempDir&);
};

const NameCase name_cases[] = {
    {"japanese", [](const TempDir&) { return std::string("日本語.bin"); }},
    {"latin", [](const TempDir&) { return std::string("ünïcødé.bin"); }},
    {"unicode_folder",
     [](const TempDir& dir) {
         fs::create_directory(from_utf8(dir.path() + "/フォルダ"));
         return dir.path() + "/フォルダ/ünïcødé.bin";
     }},
    {"long_path", [](const TempDir& dir) { return long_folder(dir) + "/file.bin"; }},
};

class WideNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(WideNames, OpenWriteAndAskAboutTheFile) {
    TempDir dir;
    const LongFolderRemoved cleanup{dir};
    const std::string name = GetParam().name(dir);
    ASSERT_GT(name.size(), 0u);
    EXPECT_FALSE(platform::exists(name.c_str()));
    FILE* made = platform::create_new(name.c_str(), false);
    ASSERT_NE(made, nullptr) << name;
    ASSERT_EQ(std::fwrite("abcdef", 1, 6, made), 6u);
    ASSERT_EQ(std::fclose(made), 0);
    EXPECT_EQ(platform::create_new(name.c_str(), false), nullptr);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(read_wide(name), "abcdef");

    EXPECT_TRUE(platform::exists(name.c_str()));
    EXPECT_TRUE(platform::is_regular_file(name.c_str()));
    uint64_t size = 0;
    EXPECT_TRUE(platform::file_size(name.c_str(), &size));
    EXPECT_EQ(size, 6u);
    EXPECT_TRUE(platform::identify_path(name.c_str()).valid);

    FILE* edit = platform::open_user_file(name.c_str(), "rb+");
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(platform::same_file(name.c_str(), edit));
    EXPECT_TRUE(platform::write_at(edit, "XY", 2, 2));
    std::fclose(edit);
    EXPECT_EQ(read_wide(name), "abXYef");

    const uint8_t fresh[] = {'n', 'e', 'w'};
    EXPECT_EQ(platform::replace_contents(name.c_str(), fresh, sizeof fresh), 0);
    EXPECT_EQ(read_wide(name), "new");
}

// The save's rename: a work file beside the user's file takes its place, and the stream
// goes on on the file that holds the content.
TEST_P(WideNames, AWorkFileTakesTheFilesPlace) {
    TempDir dir;
    const LongFolderRemoved cleanup{dir};
    const std::string name = GetParam().name(dir);
    write_wide(name, "old contents");
    const std::string folder =
        name.find('/') == std::string::npos ? std::string() : name.substr(0, name.rfind('/') + 1);
    const std::string work_name = folder + "~Nb0001.tmp";
    FILE* work = platform::create_new(work_name.c_str(), true);
    ASSERT_NE(work, nullptr);
    std::fputs("new contents", work);
    std::fflush(work);
    ASSERT_TRUE(platform::prepare_replace(work, name.c_str()));
    EXPECT_EQ(platform::replace(&work, work_name.c_str(), name.c_str()), platform::Replaced::done);
    ASSERT_NE(work, nullptr) << "reopened by its name";
    EXPECT_TRUE(platform::same_file(name.c_str(), work));
    std::fclose(work);
    EXPECT_EQ(read_wide(name), "new contents");
    EXPECT_FALSE(platform::exists(work_name.c_str()));
}

INSTANTIATE_TEST_SUITE_P(Names, WideNames, ::testing::ValuesIn(name_cases),
                         [](const auto& info) { return std::string(info.param.what); });

// Another program (an indexer, a virus scanner) holds the file with no sharing all through:
// the rename is refused after its tries, both files are as they were, and the stream is
// the work file's again, so that the save can go on in place.
TEST(Replace, AFileHeldByAnotherProgramKeepsBothFiles) {
    TempDir dir;
    const std::string name = dir.path() + "/ünïcødé.bin";
    write_wide(name, "old contents");
    HANDLE holder = CreateFileW(from_utf8(name).wstring().c_str(), GENERIC_READ, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    const std::string work_name = dir.path() + "/~Nb0002.tmp";
    FILE* work = platform::create_new(work_name.c_str(), true);
    ASSERT_NE(work, nullptr);
    std::fputs("new contents", work);
    std::fflush(work);
    EXPECT_EQ(platform::replace(&work, work_name.c_str(), name.c_str()),
              platform::Replaced::not_here);
    CloseHandle(holder);
    ASSERT_NE(work, nullptr) << "the work file reopened";
    EXPECT_TRUE(platform::same_file(work_name.c_str(), work));
    std::fclose(work);
    EXPECT_EQ(read_wide(name), "old contents");
    EXPECT_EQ(read_wide(work_name), "new contents");
}

// The system's temporary folder, not a POSIX variable that happens to be set.
TEST(TempFolder, IsTheSystemsOwn) {
    TempDir dir;
    const std::string chosen = dir.path() + "/tëmp";
    fs::create_directory(from_utf8(chosen));
    const std::wstring wide = from_utf8(chosen).make_preferred().wstring();
    ScopedEnv posix("TMPDIR", "C:\\nowhere");
    _wputenv_s(L"TMP", wide.c_str());
    EXPECT_EQ(from_utf8(platform::temp_folder()), from_utf8(chosen).make_preferred());
    _wputenv_s(L"TMP", L"");
}

// %APPDATA%, with its non-ASCII user name, for the user's colours; the file beside the
// program while there is no %APPDATA%.
TEST(Settings, LiveInTheUsersRoamingFolder) {
    TempDir dir;
    const std::string roaming = dir.path() + "/Jürgen 日本/AppData/Roaming";
    fs::create_directories(from_utf8(roaming));
    const std::wstring wide = from_utf8(roaming).make_preferred().wstring();
    _wputenv_s(L"APPDATA", wide.c_str());
    const std::u8string shown = from_utf8(roaming).make_preferred().u8string();
    const std::string expected = std::string(shown.begin(), shown.end()) + "\\nibla32\\nibla32.cfg";
    char* own = user_config_path();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(std::string(own), expected);
    std::free(own);
    char* settings = settings_path_for("C:\\Program Files\\nibla32\\nibla32.exe");
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(std::string(settings), expected);
    std::free(settings);

    // Stored: the folder is made.
    EXPECT_EQ(store_attribute_file(expected.c_str(), config_cases::custom.data()), 0);
    EXPECT_EQ(read_wide(expected),
              std::string(config_cases::custom.begin(), config_cases::custom.end()));

    _wputenv_s(L"APPDATA", L"");
    char* fallback = settings_path_for("C:\\Program Files\\nibla32\\nibla32.exe");
    char* beside = config_path_for("C:\\Program Files\\nibla32\\nibla32.exe");
    ASSERT_NE(fallback, nullptr);
    ASSERT_NE(beside, nullptr);
    EXPECT_EQ(std::string(fallback), std::string(beside));
    std::free(fallback);
    std::free(beside);
}

} // namespace
