/*
 * Marks blocks in an open file and cuts, copies and pastes them through the editor's keys, then
 * compares the bytes with what the helpers compute. A cut or paste leaves the user's file alone
 * and moves the editor to a work file in the same folder; saving brings the result back and
 * removes the work files. Answers for the file box, for alerts and for polls during long copies
 * are queued before the command key, in the order they will be read. Block ends are inclusive
 * throughout, in mark as well as in slice and cut.
 */
#include "scenario/fileops_helpers.h"

namespace {

using fileops::answer_name;
using fileops::mark;

class Block : public EditorTest {
  protected:
    // The bytes the editor now edits: the work file when one is active.
    std::vector<uint8_t> Edited() const {
        // An empty work name means that the editor still works on the user's file.
        return ed->Doc().WorkName()[0] ? read_file(dir->file(ed->Doc().WorkName())) : Disk();
    }
    // The default is the name the file box offers, which a plain Enter accepts.
    std::vector<uint8_t> Clip(const std::string& name = "Nibla32.clp") const {
        return read_file(dir->file(name));
    }
};

TEST_F(Block, TheWholeFileCannotBeCut) {
    ASSERT_EQ(Open(pattern_bytes(100)), 0);
    // 99 is the last byte and 100 the position after it; both mark all 100 bytes. The refusal
    // comes before the file box and before a work file is made.
    for (file_offset end : {99u, 100u}) { // the end position may end a block
        mark(*ed, 0, end);
        Answer({key::enter});
        Press(key::ctrl_x);
        EXPECT_NE(memdev::find_frame("Unable to cut entire file."), nullptr);
        EXPECT_EQ(memdev::find_frame("Select Cut File"), nullptr);
        EXPECT_EQ(ed->Doc().Size(), 100u);
        EXPECT_TRUE(work_files_in(dir->path()).empty());
    }
}

TEST_F(Block, ABlockFromOneToTheEndLeavesOneByteAndTheCursorAtTheEnd) {
    const auto bytes = pattern_bytes(100);
    ASSERT_EQ(Open(bytes), 0);
    mark(*ed, 1, 99);
    answer_name("cut.bin");
    Press(key::ctrl_x);
    EXPECT_EQ(ed->Doc().Size(), 1u);
    EXPECT_EQ(ed->CursorOffset(), 1u) << "the end position of the shorter file";
    EXPECT_EQ(Clip("cut.bin"), fileops::slice(bytes, 1, 99));
    // The cut lives in the work file until Alt+S, which writes the one remaining byte back and
    // deletes that work file.
    EXPECT_EQ(Disk(), bytes) << "the user's file changes only on save";
    EXPECT_EQ(Status()[27], '*');
    EXPECT_EQ(ed->view.Marking(), 0);
    Press(key::alt_s);
    EXPECT_EQ(Disk(), std::vector<uint8_t>{bytes[0]});
    EXPECT_TRUE(work_files_in(dir->path()).empty());
}

TEST_F(Block, ShiftRightThenCtrlXCutsTheTwoMarkedBytes) {
    const auto bytes = pattern_bytes(50);
    ASSERT_EQ(Open(bytes), 0);
    ed->GotoOffset(5);
    // Shift+Right from offset 5 marks the byte left behind and the one arrived at, 5 and 6.
    Press(key::right, control_flag::shift);
    Answer({key::enter});
    Press(key::ctrl_x);
    EXPECT_EQ(Edited(), fileops::cut(bytes, 5, 6));
    EXPECT_EQ(Clip(), fileops::slice(bytes, 5, 6));
    EXPECT_EQ(ed->CursorOffset(), 5u);
    // Offset 5 is drawn at column 5 * 3 = 15.
    EXPECT_EQ(Screen().text(0, 15, 2), "31") << "byte 7 (7 * 7), which followed the block";
}

TEST_F(Block, CopyThenPasteDuplicatesAndCutThenPasteMoves) {
    const auto bytes = pattern_bytes(200);
    struct Case {
        uint16_t first;
        std::vector<uint8_t> expected;
    };
    // After the cut, offset 50 counts in the file that is ten bytes shorter, so the block lands
    // before what was byte 60. The expected value therefore cuts first and splices second.
    const Case cases[] = {
        {key::ctrl_c, fileops::spliced(bytes, 50, fileops::slice(bytes, 10, 19))},
        {key::ctrl_x,
         fileops::spliced(fileops::cut(bytes, 10, 19), 50, fileops::slice(bytes, 10, 19))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        ASSERT_EQ(Open(bytes), 0);
        mark(*ed, 10, 19);
        Answer({key::enter});
        Press(c.first);
        ed->GotoOffset(50);
        Answer({key::enter});
        Press(key::ctrl_v);
        EXPECT_EQ(Edited(), c.expected);
        EXPECT_EQ(ed->CursorOffset(), 50u) << "on the first pasted byte";
        Press(key::alt_s);
        EXPECT_EQ(Disk(), c.expected);
        ed->RestoreConsole();
    }
}

// The content stays equal, but the paste still counts as a change: there is a work file and the
// status row shows the star.
TEST_F(Block, PastingAnEmptyFileStillSwitchesToAWorkFile) {
    const auto bytes = pattern_bytes(30);
    ASSERT_EQ(Open(bytes), 0);
    write_file(dir->file("empty.bin"), {});
    answer_name("empty.bin");
    Press(key::ctrl_v);
    EXPECT_NE(ed->Doc().WorkName()[0], 0);
    EXPECT_EQ(work_files_in(dir->path()).size(), 1u);
    EXPECT_EQ(Edited(), bytes);
    EXPECT_EQ(Status()[27], '*');
}

TEST_F(Block, TheNameTypedForACutIsOfferedByTheNextPaste) {
    const auto bytes = pattern_bytes(40);
    ASSERT_EQ(Open(bytes), 0);
    mark(*ed, 0, 3);
    answer_name("mine.clp");
    Press(key::ctrl_x);
    ed->GotoOffset(10);
    Answer({key::enter});
    Press(key::ctrl_v);
    const memdev::Frame* box = memdev::find_frame("Select Paste File");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->contains("File: mine.clp"));
    EXPECT_EQ(Edited(),
              fileops::spliced(fileops::cut(bytes, 0, 3), 10, fileops::slice(bytes, 0, 3)));
    // The typed name replaced the default, so no file may appear under the default name.
    EXPECT_FALSE(file_exists(dir->file("Nibla32.clp")));
}

// The first work file stays while the second cut can be undone, and goes with the save.
TEST_F(Block, TwoCutsInARowKeepTheFirstWorkFileUntilTheSave) {
    const auto bytes = pattern_bytes(100);
    ASSERT_EQ(Open(bytes), 0);
    mark(*ed, 0, 9);
    Answer({key::enter});
    Press(key::ctrl_x);
    // Copied into a string, because the second cut gives the document another work name.
    const std::string first = ed->Doc().WorkName();
    mark(*ed, 0, 9);
    Answer({key::enter});
    Press(key::ctrl_x);
    auto names = work_files_in(dir->path());
    ASSERT_EQ(names.size(), 2u);
    EXPECT_NE(std::string(ed->Doc().WorkName()), first);
    // The second block is counted in the already shortened file, so two cuts of 0 to 9 remove the
    // original bytes 0 to 19.
    EXPECT_EQ(Edited(), fileops::cut(bytes, 0, 19));
    // Alt+Z takes back only the second cut, by returning to the first work file, which is why that
    // one must still exist.
    Press(key::alt_z);
    EXPECT_EQ(std::string(ed->Doc().WorkName()), first);
    EXPECT_EQ(Edited(), fileops::cut(bytes, 0, 9));
    Press(key::alt_s);
    EXPECT_TRUE(work_files_in(dir->path()).empty());
    EXPECT_EQ(Disk(), fileops::cut(bytes, 0, 9));
}

TEST_F(Block, LargeBlocksMoveInChunksWithOneProgressStepEach) {
    // 150000 bytes: chunks of 65000, 65000 and 20000.
    const auto bytes = pattern_bytes(200000);
    ASSERT_EQ(Open(bytes), 0);
    mark(*ed, 30000, 179999);
    Answer({key::enter});
    Press(key::ctrl_c);
    EXPECT_EQ(Clip(), fileops::slice(bytes, 30000, 179999));
    // Percentages are rounded down: 65000 of 150000 is 43, and 130000 is 86.
    for (const char* step : {" 43%", " 86%", "100%"}) {
        const memdev::Frame* f = memdev::find_frame(step);
        ASSERT_NE(f, nullptr) << step;
        EXPECT_TRUE(f->contains("Copying to Clipboard..."));
    }

    mark(*ed, 30000, 179999);
    Answer({key::enter});
    Press(key::ctrl_x);
    EXPECT_EQ(Edited(), fileops::cut(bytes, 30000, 179999));
    // 50000 bytes remain after the cut, so the block goes in 1000 bytes before the end.
    ed->GotoOffset(49000);
    Answer({key::enter});
    Press(key::ctrl_v);
    EXPECT_EQ(Edited(), fileops::spliced(fileops::cut(bytes, 30000, 179999), 49000,
                                         fileops::slice(bytes, 30000, 179999)));
    EXPECT_NE(memdev::find_frame("Creating Work File..."), nullptr);
}

TEST_F(Block, CopyWritesPendingChangesAndKeepsThem) {
    const auto bytes = pattern_bytes(100000);
    ASSERT_EQ(Open(bytes), 0);
    Keys({'f', 'f'}); // offset 0
    // Chunks hold 65000 bytes, so offset 70000 falls in the second one, while the typed change at
    // 0 is in the first.
    ed->RecordChange(70000, bytes[70000], 0x5A);
    mark(*ed, 0, 99999);
    Answer({key::enter});
    Press(key::ctrl_c);
    auto expected = bytes;
    expected[0] = 0xFF;
    expected[70000] = 0x5A;
    EXPECT_EQ(Clip(), expected) << "the change in the second chunk is laid over it too";
    // A copy neither saves nor drops the pending changes: they reach the clipboard file and stay
    // pending in the editor.
    EXPECT_EQ(ed->Doc().ChangeCount(), 2);
    EXPECT_EQ(Disk(), bytes);
    EXPECT_EQ(ed->view.Marking(), 0);
}

TEST_F(Block, EscDuringACopyKeepsWholeChunksAndSaysNothing) {
    const auto bytes = pattern_bytes(300000);
    ASSERT_EQ(Open(bytes), 0);
    mark(*ed, 0, 299999);
    // Enter accepts the file box. Esc is read once the first chunk has been written, so exactly
    // 65000 bytes stay.
    Answer({key::enter, key::esc});
    Press(key::ctrl_c);
    EXPECT_EQ(Clip(), fileops::slice(bytes, 0, 64999));
    EXPECT_EQ(memdev::find_frame("Canceled"), nullptr);
    EXPECT_EQ(memdev::pending(), 0u);
}

TEST_F(Block, EscDuringACutChangesNothingAndSaysSo) {
    const auto bytes = pattern_bytes(300000);
    struct Case {
        file_offset from, to;
        size_t in_cut_file;
    };
    // Esc is taken at the first poll: still before the block; or, after a key that is
    // dropped, at the second, when the first chunk of the block is in the cut file.
    const Case cases[] = {{200000, 250000, 0}, {10000, 250000, 65000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        ASSERT_EQ(Open(bytes), 0);
        // Kept to show that a cancelled cut leaves the document on the very stream it had.
        FILE* stream = ed->Doc().Stream();
        mark(*ed, c.from, c.to);
        // The last Enter closes the "Cut Canceled" alert. The 'a' uses up the first poll, which in
        // the second case comes after the 10000 bytes before the block.
        if (c.in_cut_file)
            Answer({key::enter, 'a', key::esc, key::enter});
        else
            Answer({key::enter, key::esc, key::enter});
        Press(key::ctrl_x);
        EXPECT_NE(memdev::find_frame("Cut Canceled"), nullptr);
        EXPECT_EQ(ed->Doc().Stream(), stream);
        EXPECT_EQ(ed->Doc().Size(), 300000u);
        EXPECT_EQ(ed->Doc().WorkName()[0], 0);
        EXPECT_TRUE(work_files_in(dir->path()).empty());
        const auto in_cut = Clip();
        ASSERT_EQ(in_cut.size(), c.in_cut_file);
        if (c.in_cut_file) {
            EXPECT_EQ(in_cut, fileops::slice(bytes, c.from, c.from + 64999));
        }
        EXPECT_EQ(Status()[27], ' ');
        ed->RestoreConsole();
    }
}

TEST_F(Block, KeysOtherThanEscDuringALongCopyAreDropped) {
    const auto bytes = pattern_bytes(300000);
    ASSERT_EQ(Open(bytes), 0);
    mark(*ed, 10, 20);
    // '4' and '1' are hex digits, which the editor would record as a change if they were left in
    // the queue.
    Answer({key::enter, '4', '1', 'x'});
    Press(key::ctrl_x);
    EXPECT_EQ(Edited(), fileops::cut(bytes, 10, 20));
    EXPECT_EQ(memdev::pending(), 0u);
    EXPECT_EQ(the_keyboard().poll(), 0) << "nothing left for the editor";
    EXPECT_EQ(ed->Doc().ChangeCount(), 0);
}

TEST_F(Block, FailuresToOpenTheNamedFile) {
    const auto bytes = pattern_bytes(60);
    ASSERT_EQ(Open(bytes), 0);

    // A copy over the file being edited would empty it.
    mark(*ed, 0, 9);
    answer_name("data.bin");
    // This Enter closes the alert, after the keys that name the file.
    Answer({key::enter});
    Press(key::ctrl_c);
    const memdev::Frame* box = memdev::find_frame("Unable to open this file");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->contains("Block Copy"));
    EXPECT_EQ(Disk(), bytes);
    // The marking is dropped even though the copy failed.
    EXPECT_EQ(ed->view.Marking(), 0);

    answer_name("missing/none.clp");
    Answer({key::enter});
    Press(key::ctrl_v);
    box = memdev::find_frame("Unable to read this paste file");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->contains("missing/none.clp"));
    EXPECT_EQ(ed->Doc().WorkName()[0], 0);

    // A cut whose file cannot be made says so, and leaves no work file behind.
    struct Case {
        const char* name;
        const char* shown;
    };
    const Case cuts[] = {{"missing/cut.clp", "missing/cut.clp"}, {"data.bin", "data.bin"}};
    for (const Case& c : cuts) {
        SCOPED_TRACE(c.name);
        // The copy above raised an alert with the same text, which would otherwise be found again.
        memdev::clear_frames();
        mark(*ed, 0, 9);
        answer_name(c.name);
        Answer({key::enter});
        Press(key::ctrl_x);
        box = memdev::find_frame("Unable to open this file");
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->contains("Block Cut"));
        EXPECT_TRUE(box->contains(c.shown));
        EXPECT_EQ(ed->Doc().Size(), 60u);
        EXPECT_EQ(Disk(), bytes);
        EXPECT_TRUE(work_files_in(dir->path()).empty());
    }
}

TEST_F(Block, PendingChangesAskToSaveFirst) {
    const auto bytes = pattern_bytes(60);
    struct Case {
        uint16_t answer;
        bool cut;
        uint8_t on_disk;
    };
    // Esc gives up the cut and keeps 60 bytes. 'y' writes the typed 0x77 to the user's file and
    // then cuts; 'N' cuts too but leaves byte 30 on disk as it was.
    const Case cases[] = {{key::esc, false, bytes[30]}, {'y', true, 0x77}, {'N', true, bytes[30]}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        ASSERT_EQ(Open(bytes), 0);
        ed->GotoOffset(30);
        Keys({'7', '7'});
        mark(*ed, 0, 9);
        Answer({c.answer});
        // Only a cut that goes on opens the file box and needs an Enter for it.
        if (c.cut) Answer({key::enter});
        Press(key::ctrl_x);
        EXPECT_NE(memdev::find_frame("Would you like to save"), nullptr);
        EXPECT_EQ(memdev::find_frame("Select Cut File") != nullptr, c.cut);
        EXPECT_EQ(ed->Doc().Size(), c.cut ? 50u : 60u);
        EXPECT_EQ(Disk()[30], c.on_disk);
        ed->RestoreConsole();
    }
}

TEST_F(Block, TheFileBoxCancelledChangesNothing) {
    const auto bytes = pattern_bytes(60);
    ASSERT_EQ(Open(bytes), 0);
    // All three commands drop the marking when their box is left with Esc, the paste included.
    for (uint16_t command : {key::ctrl_c, key::ctrl_x, key::ctrl_v}) {
        mark(*ed, 0, 9);
        Answer({key::esc});
        Press(command);
        EXPECT_EQ(ed->view.Marking(), 0);
    }
    EXPECT_FALSE(file_exists(dir->file("Nibla32.clp")));
    EXPECT_EQ(ed->Doc().Size(), 60u);
    EXPECT_EQ(ed->Doc().WorkName()[0], 0);
}

} // namespace
