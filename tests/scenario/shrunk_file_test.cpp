#include <cstring>
#include <filesystem>

#include "scenario/fileops_helpers.h"

namespace {

// A file shortened by another process while the editor shows a place far into it.
class ShrunkFile : public EditorTest {
  protected:
    void OpenSparse(uint64_t size) {
        memdev::reset();
        path = dir->file("big.bin");
        write_file(path, {});
        std::filesystem::resize_file(path, size);
        ed = std::make_unique<HexEdit>();
        ed->Doc().SetName("big.bin");
        ASSERT_EQ(ed->OpenFile(), OpenResult::opened);
        ASSERT_EQ(ed->Start(), 0);
    }
    void TruncateElsewhere(uint64_t size) { ASSERT_TRUE(fileops::shrink_elsewhere(path, size)); }
};

TEST_F(ShrunkFile, CommandsThatMeasureItAgainKeepTheViewInside) {
    enum Command { insert, cut, paste };
    struct Case {
        const char* name;
        uint64_t shrunk_to;
        Command command;
        // A cut of bytes that are gone is refused: there is nothing of them to keep.
        bool runs;
    };
    const Case cases[] = {
        {"insert", 10, insert, true},
        {"insert, 150 bytes left", 150, insert, true},
        {"cut", 10, cut, false},
        {"paste", 10, paste, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenSparse(50000000);
        ed->GotoOffset(45000000);
        ASSERT_EQ(ed->CursorOffset(), 45000000u);
        TruncateElsewhere(c.shrunk_to);
        if (c.command == insert) {
            Answer({'1', key::enter});
            Press(key::ins);
        } else if (c.command == cut) {
            fileops::mark(*ed, 45000000, 45000009);
            fileops::answer_name("cut.clp");
            fileops::answer_after_copy(key::enter);
            Press(key::del);
        } else {
            write_file(dir->file("paste.clp"), {1, 2, 3});
            fileops::answer_name("paste.clp");
            Press(key::ctrl_v);
        }
        if (c.runs) {
            ASSERT_NE(ed->Doc().WorkName()[0], 0) << "the command ran";
        } else {
            EXPECT_EQ(ed->Doc().WorkName()[0], 0) << "the command was refused";
            EXPECT_NE(memdev::find_frame("Unable to read this file"), nullptr);
            EXPECT_EQ(ed->Doc().Size(), c.shrunk_to);
        }
        EXPECT_LE(ed->view.Top(), ed->Doc().Size());
        EXPECT_LE(ed->CursorOffset(), ed->Doc().Size());
        EXPECT_GT(ed->view.Count(), 0) << "the page shows the file's last bytes";
        EXPECT_EQ(Status().substr(0, 4), "100%") << Status();
        ed->RestoreConsole();
        if (ed->Doc().WorkName()[0]) std::remove(ed->Doc().WorkName());
        ed.reset();
    }
}

// The file ends inside the marked block, or before it: the cut would put fewer bytes in the
// cut file than the block the user marked, and take out of the file bytes the user never
// saw. It is refused as Block Copy refuses it, and the cut file keeps what it held.
TEST_F(ShrunkFile, ACutOfABlockTheFileNoLongerHoldsIsRefused) {
    struct Case {
        const char* name;
        uint64_t shrunk_to;
    };
    const Case cases[] = {
        {"inside the block", 45000005},
        {"before the block", 44999000},
        {"on its first byte", 45000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenSparse(50000000);
        const std::vector<uint8_t> held = {7, 7, 7};
        write_file(dir->file("cut.clp"), held);
        ed->GotoOffset(45000000);
        TruncateElsewhere(c.shrunk_to);
        fileops::mark(*ed, 45000000, 45000009);
        fileops::answer_name("cut.clp");
        fileops::answer_after_copy(key::enter);
        Press(key::ctrl_x);
        const memdev::Frame* told = memdev::find_frame("Unable to read this file");
        ASSERT_NE(told, nullptr) << "the refusal is told";
        EXPECT_TRUE(told->contains("Block Cut"));
        EXPECT_TRUE(told->contains("big.bin"));
        EXPECT_EQ(ed->Doc().WorkName()[0], 0) << "no work file";
        EXPECT_TRUE(work_files_in(dir->path()).empty());
        EXPECT_EQ(read_file(dir->file("cut.clp")), held) << "the cut file is as it was";
        EXPECT_EQ(std::filesystem::file_size(path), c.shrunk_to) << "the file is as it was";
        EXPECT_EQ(ed->Doc().ChangeCount(), 0);
        // The editor knows the file's new end and shows it.
        EXPECT_EQ(ed->Doc().Size(), c.shrunk_to);
        EXPECT_LE(ed->CursorOffset(), ed->Doc().Size());
        EXPECT_EQ(Status().substr(0, 4), "100%") << Status();
        ed->RestoreConsole();
        ed.reset();
    }
}

// Block Copy refuses the same block; the file it would have written keeps what it held,
// not the part of the block the file still has.
TEST_F(ShrunkFile, ACopyOfABlockTheFileNoLongerHoldsKeepsTheCopyFile) {
    OpenSparse(50000000);
    const std::vector<uint8_t> held = {7, 7, 7};
    write_file(dir->file("copy.clp"), held);
    ed->GotoOffset(45000000);
    TruncateElsewhere(45000005);
    fileops::mark(*ed, 45000000, 45000009);
    fileops::answer_name("copy.clp");
    fileops::answer_after_copy(key::enter);
    Press(key::ctrl_c);
    const memdev::Frame* told = memdev::find_frame("Unable to read this file");
    ASSERT_NE(told, nullptr);
    EXPECT_TRUE(told->contains("Block Copy"));
    EXPECT_EQ(read_file(dir->file("copy.clp")), held);
}

} // namespace
