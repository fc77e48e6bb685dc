/*
 * Sets up files that POSIX calls can make (links, a folder, a pipe, a file without permissions, a
 * file truncated while open) and checks how a comparison with them is refused or reported. One
 * table of refused names serves two routes: the name box inside a running editor, and the -c
 * switch, whose message is collected as text. The box route also checks that the page stays whole,
 * the switch route that the console is never taken. The last test fits a very long path into the
 * name row.
 */
#include "scenario/compare_helpers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace compare_view;
namespace fs = std::filesystem;

// The names a comparison is refused for, each made in the test's folder.
struct Refused {
    const char* name;
    const char* line;
    // Whether the box names the file under its line.
    bool named;
};

// Needs data.bin to be in the folder already, because a hard link cannot be made to a missing
// file. Call it once per folder: the link calls throw if their names exist. The symbolic link's
// target is relative, so it is looked up beside the link.
std::vector<Refused> make_refused(const TempDir& dir) {
    fs::create_hard_link(dir.file("data.bin"), dir.file("linked.bin"));
    fs::create_symlink("data.bin", dir.file("pointing.bin"));
    fs::create_directory(dir.file("folder"));
    EXPECT_EQ(mkfifo(dir.file("pipe").c_str(), 0600), 0);
    std::vector<Refused> cases = {
        {"linked.bin", "Unable to compare a file with itself", false},
        {"pointing.bin", "Unable to compare a file with itself", false},
        {"folder", "Unable to compare with a directory", true},
        {"pipe", "Unable to compare with a pipe", true},
        {"missing.bin", "Unable to open this file", true},
    };
    return cases;
}

TEST_F(CompareView, ALinkToTheFileAFolderAndAPipeAreRefusedInTheBoxsWords) {
    const std::vector<uint8_t> mine = pattern_bytes(100);
    ASSERT_EQ(Open(mine), 0);
    const memdev::Frame before = Screen();
    for (const Refused& c : make_refused(*dir)) {
        SCOPED_TRACE(c.name);
        memdev::clear_frames();
        Compare(c.name, {key::enter});
        EXPECT_EQ(ed->Compared(), nullptr);
        const memdev::Frame* told = memdev::find_frame(c.line);
        ASSERT_NE(told, nullptr);
        // Checked both ways: a box with named false must not show the name either.
        EXPECT_EQ(told->contains(c.name), c.named);
        EXPECT_EQ(memdev::pending(), 0u);
        EXPECT_EQ(ed->view.PageRows(), 24);
        const memdev::Frame after = Screen();
        for (int r = 0; r < 25; ++r) EXPECT_EQ(after.text(r), before.text(r)) << r;
    }
    EXPECT_EQ(Disk(), mine);
}

TEST_F(CompareAtStart, AnUnreadableFileIsRefusedInTheBoxAndOnTheCommandLine) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads a file whatever its mode";
    write_file(dir->file("locked.bin"), {1, 2, 3});
    fs::permissions(dir->file("locked.bin"), fs::perms::none);
    ASSERT_EQ(Open(pattern_bytes(100)), 0);
    Compare("locked.bin", {key::enter});
    EXPECT_EQ(ed->Compared(), nullptr);
    const memdev::Frame* told = memdev::find_frame("Unable to open this file");
    ASSERT_NE(told, nullptr);
    EXPECT_TRUE(told->contains("locked.bin"));
    EXPECT_EQ(ed->view.PageRows(), 24);
    ed->RestoreConsole();

    std::string said;
    EXPECT_FALSE(Run({"-clocked.bin"}, &said));
    // The switch prints the system's own reason, where the box has its fixed line.
    EXPECT_EQ(said, "locked.bin: Permission denied\n");
}

TEST_F(CompareAtStart, ARefusedFileOnTheCommandLineIsNamedOnStandardError) {
    write_file(dir->file("data.bin"), pattern_bytes(100));
    for (const Refused& c : make_refused(*dir)) {
        SCOPED_TRACE(c.name);
        std::string told;
        EXPECT_FALSE(Run({std::string("-c") + c.name}, &told));
        // Only the failed open is worded differently on the command line, with the system's text;
        // the other refusals use the box's line. The std::string is needed to compare characters,
        // not pointers.
        const std::string why = std::string(c.line) == "Unable to open this file"
                                    ? "No such file or directory"
                                    : c.line;
        EXPECT_EQ(told, std::string(c.name) + ": " + why + "\n");
        EXPECT_FALSE(ed->console_taken);
    }
}

TEST_F(CompareView, ACompareFileCutShortByAnotherProgramIsToldOnItsRow) {
    const std::vector<uint8_t> mine = pattern_bytes(300);
    write_file(dir->file("other.bin"), mine);
    ASSERT_EQ(Open(mine), 0);
    Compare("other.bin");
    ASSERT_NE(ed->Compared(), nullptr);
    // Byte 50 is equal before the cut, so the difference found there later can come only from the
    // truncation.
    EXPECT_FALSE(Differs(Screen(), lower_top, 50));
    // Truncated behind the editor's back: the bytes gone are not the file's any more.
    ASSERT_EQ(truncate(dir->file("other.bin").c_str(), 50), 0);
    Keys({key::page_down, key::page_up});
    const memdev::Frame f = Screen();
    // The row keeps the size from before the cut, 300, and adds the failure after it.
    EXPECT_EQ(f.text(name_row, 0, 48), " other.bin (300 bytes) Unable to read this file ");
    EXPECT_FALSE(Differs(f, lower_top, 49));
    EXPECT_TRUE(Differs(f, lower_top, 50));
    EXPECT_TRUE(Differs(f, 0, 50));
    // Byte 50 is the first one lost: 50 / 20 gives row 2, 50 % 20 gives byte 10, and at three
    // columns a byte its digits would start at column 30.
    EXPECT_EQ(f.text(lower_top + 2, 30, 3), "   ");
    EXPECT_EQ(Disk(), mine);
}

} // namespace

namespace {

TEST_F(CompareAtStart, ANameTooLongForItsRowShowsItsEndAndTheSize) {
    // A name of 150 characters, in folders.
    std::string name;
    // Each folder adds 18 characters, so nine make 162, and the file name's 11 bring the path to
    // 173, more than twice the row's 80 columns.
    for (int i = 0; i < 9; ++i) name += "folder-" + std::to_string(i) + "-abcdefgh/";
    fs::create_directories(dir->file(name));
    name += "the-end.bin";
    ASSERT_GT(name.size(), 150u);
    write_file(dir->file(name), pattern_bytes(100));
    std::string told;
    ASSERT_TRUE(Run({"-c" + name}, &told));
    const memdev::Frame f = Screen();
    const std::string row = f.text(name_row);
    EXPECT_EQ(row.substr(0, 4), " ...");
    EXPECT_EQ(row.substr(row.size() - 23), "the-end.bin (100 bytes)") << row;
    EXPECT_EQ(row.size(), 80u);
    EXPECT_EQ(f.text(24, 0, 4), "  0%");
}

} // namespace
