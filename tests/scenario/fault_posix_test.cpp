#include "scenario/fileops_helpers.h"
#include "scenario/posix_faults.h"

namespace {

using Checks = fileops::ChildChecks;
using fileops::answer_count;
using fileops::answer_name;
using fileops::in_child;
using fileops::limit_file_size;
using fileops::mark;

// Writes that fail: a lowered file-size limit in a child process, or /dev/full.
using Fault = EditorTest;

TEST_F(Fault, AFailedSaveKeepsTheChangesItCouldNotWrite) {
    const auto bytes = pattern_bytes(1000);
    // Bytes from offset 100 on cannot be written. The save goes in offset order, whatever
    // order the changes were made in: what lies below the limit is written and leaves the
    // pending changes, the rest stays pending and a later save writes it.
    struct Case {
        const char* name;
        std::vector<file_offset> changed;
        std::vector<file_offset> written;
    };
    const Case cases[] = {{"the far change made first", {500, 50}, {50}},
                          {"the near change made first", {50, 500}, {50}},
                          {"both past the limit", {700, 500}, {}},
                          {"one run across the limit", {101, 98, 100, 99}, {98, 99}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Open(bytes), 0);
        const int status = in_child([&] {
            Checks check;
            for (file_offset at : c.changed) {
                ed->GotoOffset(at);
                Keys({'4', '1'});
            }
            if (!limit_file_size(100)) return 2;
            Answer({key::enter});
            Press(key::alt_s);
            const memdev::Frame* box = memdev::find_frame("Unable to write this file");
            check(box && box->contains("Save") && box->contains("data.bin"));
            check(ed->Doc().ChangeCount() == c.changed.size() - c.written.size());
            check(Status()[27] == '*');
            auto expected = bytes;
            for (file_offset at : c.written) expected[at] = 0x41;
            check(read_file(path) == expected);
            if (!limit_file_size(RLIM_INFINITY)) return 3;
            Press(key::alt_s);
            check(ed->Doc().ChangeCount() == 0);
            for (file_offset at : c.changed) expected[at] = 0x41;
            check(read_file(path) == expected);
            return check.code;
        });
        EXPECT_EQ(status, 0);
    }

    // Leaving through Confirm Save: a save that failed does not let the editor end.
    const int leaving = in_child([&] {
        Checks check;
        ed->GotoOffset(500);
        Keys({'5', '5'}); // the child before saved 0x41 here
        if (!limit_file_size(100)) return 2;
        Answer({'Y', key::enter});
        check(Press(key::alt_x) == 0);
        check(ed->Doc().ChangeCount() == 1);
        Answer({key::enter, key::enter}); // Enter is Yes; then the failure box
        check(ed->ConfirmSave() == key::esc);
        return check.code;
    });
    EXPECT_EQ(leaving, 0);
}

TEST_F(Fault, AWorkFileThatCannotBeWrittenChangesNothing) {
    const auto bytes = pattern_bytes(200000);
    write_file(dir->file("paste.bin"), pattern_bytes(5000));
    struct Case {
        const char* title;
        bool with_work_file;
    };
    const Case cases[] = {{"Block Cut", false}, {"Block Paste", false}, {"Insert Bytes", false},
                          {"Block Cut", true},  {"Block Paste", true},  {"Insert Bytes", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.title) + (c.with_work_file ? " after an insert" : ""));
        ASSERT_EQ(Open(bytes), 0);
        const int status = in_child([&] {
            Checks check;
            if (c.with_work_file) {
                answer_count("1");
                Press(key::ins);
            }
            FILE* stream = ed->Doc().Stream();
            const file_offset size = ed->Doc().Size();
            const std::string work = ed->Doc().WorkName();
            const std::string title = c.title;
            if (!limit_file_size(100000)) return 2;
            ed->GotoOffset(10);
            if (title == "Block Cut") {
                mark(*ed, 20, 29);
                Answer({key::enter});
                fileops::answer_after_copy(key::enter);
                Press(key::ctrl_x);
            } else if (title == "Block Paste") {
                answer_name("paste.bin");
                fileops::answer_after_copy(key::enter);
                Press(key::ctrl_v);
            } else {
                Answer({'9', key::enter});
                fileops::answer_after_copy(key::enter);
                Press(key::ins);
            }
            const memdev::Frame* box = memdev::find_frame("Unable to write this work file");
            check(box && box->contains(title) && box->contains("~Nb"));
            check(ed->Doc().Stream() == stream);
            check(ed->Doc().Size() == size);
            check(ed->Doc().WorkName() == work);
            check(ed->Doc().ChangeCount() == 0);
            const auto left = work_files_in(dir->path());
            check(work.empty() ? left.empty() : left == std::vector<std::string>{work});
            // The stream still reads: the page shows the file from its start.
            ed->GotoOffset(0);
            check(Screen().text(0, 0, 2) == "00");
            check(Screen().text(0, 3, 2) == (c.with_work_file ? "00" : "07"));
            return check.code;
        });
        EXPECT_EQ(status, 0);
        EXPECT_EQ(Disk(), bytes);
        ed->RestoreConsole();
        // The child's own work file outlives it.
        for (const std::string& name : work_files_in(dir->path())) std::remove(name.c_str());
    }
}

TEST_F(Fault, ACopyBackThatFailsEndsWithTheWorkFileKept) {
    const auto bytes = pattern_bytes(200000);
    // A second name, made before the editor opens the file: it is rewritten in place, not
    // replaced.
    write_file(dir->file("data.bin"), bytes);
    ASSERT_EQ(link(dir->file("data.bin").c_str(), dir->file("other.bin").c_str()), 0);
    ASSERT_EQ(OpenExisting("data.bin"), 0);
    const int status = in_child([&] {
        answer_count("10");
        Press(key::ins);
        // Another program cuts the work file short: the copy back cannot be completed.
        if (truncate(ed->Doc().WorkName(), 100000) != 0) return 2;
        Answer({key::enter});
        Press(key::alt_s); // ends through Abort
        return 3;
    });
    EXPECT_EQ(status, 255);
    const auto left = work_files_in(dir->path());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(read_file(dir->file(left[0])).size(), 100000u) << "the work file is kept";
}

TEST_F(Fault, ClipboardFilesThatCannotBeWritten) {
    const auto bytes = pattern_bytes(1000);
    ASSERT_EQ(Open(bytes), 0);
    mark(*ed, 0, 99);
    answer_name("/dev/full");
    fileops::answer_after_copy(key::enter);
    Press(key::ctrl_c);
    const memdev::Frame* box = memdev::find_frame("Unable to write this file");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->contains("Block Copy"));
    EXPECT_TRUE(box->contains("/dev/full"));

    // The block may not leave the file unless it is safe in the cut file.
    memdev::clear_frames();
    mark(*ed, 0, 99);
    answer_name("/dev/full");
    fileops::answer_after_copy(key::enter);
    Press(key::ctrl_x);
    box = memdev::find_frame("Unable to write this file");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->contains("Block Cut"));
    EXPECT_EQ(ed->Doc().Size(), 1000u);
    EXPECT_EQ(ed->Doc().WorkName()[0], 0);
    EXPECT_TRUE(work_files_in(dir->path()).empty());
}

TEST_F(Fault, ACopyOrPrintFromAFileCutShortBehindTheEditorSaysSo) {
    struct Case {
        bool print; // the block printed to a file, else copied
        bool short_file;
    };
    for (const Case c : {Case{false, true}, Case{true, true}, Case{true, false}}) {
        SCOPED_TRACE(std::string(c.print ? "print" : "copy") + (c.short_file ? " cut short" : ""));
        ASSERT_EQ(Open(pattern_bytes(1000)), 0);
        // Another program truncates the file inside the marked block.
        if (c.short_file) ASSERT_EQ(truncate(dir->file("data.bin").c_str(), 100), 0);
        memdev::clear_frames();
        mark(*ed, 50, 999);
        if (c.print) {
            for (int i = 0; i < 30; ++i) memdev::queue_key(key::backspace);
            memdev::queue_text(dir->file("out.txt").c_str());
            memdev::queue_key(key::f3);
        } else {
            answer_name(dir->file("out.bin").c_str());
        }
        fileops::answer_after_copy(key::enter);
        Press(c.print ? key::ctrl_p : key::ctrl_c);
        const memdev::Frame* box = memdev::find_frame("Unable to read this file");
        if (!c.short_file) {
            EXPECT_EQ(box, nullptr);
            continue;
        }
        ASSERT_NE(box, nullptr) << "50 of the block's 950 bytes were reported as done";
        EXPECT_TRUE(box->contains(c.print ? "Print" : "Block Copy"));
    }
}

TEST_F(Fault, APagePrintedOnTheLastPageIsNotShort) {
    ASSERT_EQ(Open(pattern_bytes(1000)), 0);
    ed->GotoOffset(999);
    memdev::clear_frames();
    for (int i = 0; i < 30; ++i) memdev::queue_key(key::backspace);
    memdev::queue_text(dir->file("out.txt").c_str());
    memdev::queue_key(key::f2);
    fileops::answer_after_copy(key::enter);
    Press(key::ctrl_p);
    EXPECT_EQ(memdev::find_frame("Unable"), nullptr);
    EXPECT_NE(read_file(dir->file("out.txt")).size(), 0u);
}

} // namespace
