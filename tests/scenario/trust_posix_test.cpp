#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "scenario/fileops_helpers.h"
#include "scenario/posix_faults.h"

namespace {

using Checks = fileops::ChildChecks;
using fileops::answer_count;
using fileops::in_child;

// What another program does to the file, at the same size, while the editor has it open.
enum class Behind { same_time, older_time, newer_time };

// Rewrites 12 bytes at 100 in place; the modification time is put back, set back further,
// or left newer.
void rewrite_behind(const std::string& name, Behind how) {
    struct stat before {};
    ASSERT_EQ(stat(name.c_str(), &before), 0);
    const int fd = open(name.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, "OTHERPROGRAM", 12, 100), 12);
    if (how != Behind::newer_time) {
        struct timespec times[2] = {before.st_atim, before.st_mtim};
        if (how == Behind::older_time) times[1].tv_sec -= 3600;
        ASSERT_EQ(futimens(fd, times), 0);
    }
    ASSERT_EQ(close(fd), 0);
}

class Trust : public EditorTest {};

TEST_F(Trust, ASameSizeChangeBehindTheEditorIsNotOverwritten) {
    const auto bytes = pattern_bytes(5000);
    for (Behind how : {Behind::same_time, Behind::older_time, Behind::newer_time}) {
        for (bool with_work_file : {false, true}) {
            SCOPED_TRACE(static_cast<int>(how) * 10 + with_work_file);
            ASSERT_EQ(Open(bytes), 0);
            if (with_work_file) {
                answer_count("16");
                Press(key::ins);
                ASSERT_NE(ed->work_name[0], 0);
            }
            Keys({'4', '1'});
            rewrite_behind(path, how);
            const std::vector<uint8_t> left = Disk();
            memdev::clear_frames();
            Answer({key::enter});
            Press(key::alt_s);
            const memdev::Frame* box =
                memdev::find_frame("This file was changed by another program");
            ASSERT_NE(box, nullptr);
            EXPECT_TRUE(box->contains("data.bin"));
            EXPECT_EQ(Disk(), left) << "the other program's bytes stay";
            EXPECT_EQ(ed->changes.Count(), 1) << "the work is kept";
            if (with_work_file) {
                EXPECT_TRUE(file_exists(ed->work_name));
            }
            Answer({'N'});
            EXPECT_EQ(Press(key::alt_x), -7);
            ed->RestoreConsole();
            ed.reset();
            for (const std::string& name : work_files_in(dir->path())) std::remove(name.c_str());
        }
    }
}

TEST_F(Trust, OfTwoEditorsOnOneFileTheSecondSaveIsRefused) {
    const auto bytes = pattern_bytes(5000);
    for (bool second_link : {false, true}) {
        SCOPED_TRACE(second_link);
        // A link made later would itself change the file's change time.
        write_file(dir->file("data.bin"), bytes);
        if (second_link) {
            ASSERT_EQ(link("data.bin", "other.bin"), 0);
        }
        ASSERT_EQ(OpenExisting("data.bin"), 0);
        // B inserts; A, another editor, saves 0x41 at 0; then B saves.
        answer_count("1");
        Press(key::ins);
        const int a = in_child([&] {
            Checks check;
            memdev::reset();
            HexEdit other;
            other.file_name = strdup("data.bin");
            check(other.OpenFile() == 1 && other.Start() == 0);
            other.TypeKey('4');
            other.TypeKey('1');
            check(other.Save() == 1);
            return check.code;
        });
        ASSERT_EQ(a, 0);
        const std::vector<uint8_t> saved_by_a = Disk();
        ASSERT_EQ(saved_by_a[0], 0x41);
        memdev::clear_frames();
        Answer({key::enter});
        Press(key::alt_s);
        EXPECT_NE(memdev::find_frame("This file was changed by another program"), nullptr);
        EXPECT_EQ(Disk(), saved_by_a) << "A's byte is not lost";
        EXPECT_NE(ed->work_name[0], 0);
        Answer({'N'});
        EXPECT_EQ(Press(key::alt_x), -7);
        ed->RestoreConsole();
        ed.reset();
        std::remove("other.bin");
        for (const std::string& name : work_files_in(dir->path())) std::remove(name.c_str());
    }
}

// The editor's own writes change the times: each save takes them again.
TEST_F(Trust, SavesOneAfterAnotherAreNotTakenForAChangeBehind) {
    const auto bytes = pattern_bytes(5000);
    for (bool second_link : {false, true}) {
        SCOPED_TRACE(second_link);
        // A link made later would itself change the file's change time.
        write_file(dir->file("data.bin"), bytes);
        if (second_link) {
            ASSERT_EQ(link("data.bin", "other.bin"), 0);
        }
        ASSERT_EQ(OpenExisting("data.bin"), 0);
        std::vector<uint8_t> expected = bytes;
        for (int round = 0; round < 3; ++round) {
            ed->GotoOffset(0);
            answer_count("1");
            Press(key::ins);
            Keys({'4', static_cast<uint16_t>('1' + round)});
            memdev::clear_frames();
            Press(key::alt_s);
            EXPECT_EQ(memdev::find_frame("changed by another program"), nullptr) << round;
            expected.insert(expected.begin(), static_cast<uint8_t>(0x41 + round));
            EXPECT_EQ(Disk(), expected) << round;
        }
        ed->RestoreConsole();
        ed.reset();
        std::remove("other.bin");
    }
}

} // namespace
