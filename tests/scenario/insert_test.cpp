/*
 * Checks the Ins key, which asks for a count and puts that many zero bytes before the cursor. The
 * result is written to a work file, while the file on disk stays as it was until a save. Held
 * changes must be saved before the count is asked for, and a canceled copy has to leave the
 * stream, size and cursor alone. As the count is typed into a box, its keys are queued before Ins
 * is pressed.
 */
#include "scenario/fileops_helpers.h"

namespace {

using fileops::answer_count;

class Insert : public EditorTest {
  protected:
    // Reads the work file if there is one, otherwise the original. Held changes are not laid over,
    // so this suits tests that only insert.
    std::vector<uint8_t> Edited() const {
        return ed->Doc().WorkName()[0] ? read_file(dir->file(ed->Doc().WorkName())) : Disk();
    }
};

TEST_F(Insert, ZeroBytesGoBeforeTheCursor) {
    const auto bytes = pattern_bytes(200000);
    struct Case {
        file_offset at;
        std::string count;
    };
    // 65001 zeros: one whole chunk and one byte; the end position appends.
    const Case cases[] = {{0, "1"}, {1000, "65001"}, {200000, "5"}, {130000, "70000"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        ASSERT_EQ(Open(bytes), 0);
        ed->GotoOffset(c.at);
        answer_count(c.count);
        Press(key::ins);
        const size_t n = std::stoul(c.count);
        EXPECT_EQ(Edited(), fileops::spliced(bytes, c.at, std::vector<uint8_t>(n, 0)));
        EXPECT_EQ(ed->Doc().Size(), 200000u + n);
        // Appending counts too: offset 200000 was the end position and becomes the first of the
        // five new zeros.
        EXPECT_EQ(ed->CursorOffset(), c.at) << "on the first inserted byte";
        EXPECT_EQ(Disk(), bytes);
        // The star in the status line tells of an unsaved edit; after a canceled insertion the
        // same column is blank.
        EXPECT_EQ(Status()[27], '*');
        ed->RestoreConsole();
    }
}

TEST_F(Insert, TheFirstZeroShowsAtTheCursor) {
    // No byte of the file is zero, so the 00 on the page can only be the inserted one.
    ASSERT_EQ(Open(std::vector<uint8_t>(10, 0x41)), 0);
    answer_count("1");
    Press(key::ins);
    EXPECT_EQ(Screen().text(0, 0, 6), "00 41 ");
    EXPECT_EQ(Screen().at(0, 60).ch, 0);
    Press(key::alt_s);
    EXPECT_EQ(Disk().size(), 11u);
    EXPECT_EQ(Disk()[0], 0);
}

// The first work file is kept for the undo of the second insertion until a discard.
TEST_F(Insert, ASecondInsertionKeepsTheFirstWorkFileUntilADiscard) {
    ASSERT_EQ(Open(pattern_bytes(100)), 0);
    answer_count("3");
    Press(key::ins);
    const std::string first = ed->Doc().WorkName();
    answer_count("4");
    Press(key::ins);
    EXPECT_EQ(work_files_in(dir->path()).size(), 2u);
    EXPECT_NE(std::string(ed->Doc().WorkName()), first);
    // 100 + 3 + 4: the second insertion builds on the first work file, not on the file on disk.
    EXPECT_EQ(ed->Doc().Size(), 107u);
    // A discard goes back past both insertions at once, so the size returns to 100.
    ed->Doc().Discard();
    EXPECT_TRUE(work_files_in(dir->path()).empty());
    EXPECT_EQ(ed->Doc().Size(), 100u);
}

TEST_F(Insert, CountsThatChangeNothing) {
    const auto bytes = pattern_bytes(100);
    ASSERT_EQ(Open(bytes), 0);
    struct Case {
        std::vector<uint16_t> keys;
    };
    const Case cases[] = {
        {{key::enter}},      // empty
        {{'0', key::enter}}, //
        {{'5', key::esc}},   // Esc
    };
    for (const Case& c : cases) {
        for (uint16_t k : c.keys) memdev::queue_key(k);
        Press(key::ins);
        EXPECT_EQ(ed->Doc().Size(), 100u);
        EXPECT_EQ(ed->Doc().WorkName()[0], 0);
        EXPECT_TRUE(work_files_in(dir->path()).empty());
    }
    // The frames of the three cases are still recorded, so this covers them together: none got as
    // far as copying.
    EXPECT_EQ(memdev::find_frame("Creating Work File..."), nullptr);
}

TEST_F(Insert, TheFieldTakesDigitsOnly) {
    ASSERT_EQ(Open(pattern_bytes(10)), 0);
    // The letters are dropped without ending the input, leaving the count 12, and 10 + 12 gives
    // 22.
    Answer({'1', 'a', 'x', '2', key::enter});
    Press(key::ins);
    EXPECT_EQ(ed->Doc().Size(), 22u);
}

TEST_F(Insert, PendingChangesAskToSaveFirst) {
    const auto bytes = pattern_bytes(100);
    ASSERT_EQ(Open(bytes), 0);
    Keys({'1', '2'});
    // Esc at the save question gives up the whole insertion: the count is not asked for and the
    // change stays held.
    Answer({key::esc});
    Press(key::ins);
    EXPECT_NE(memdev::find_frame("Would you like to save"), nullptr);
    EXPECT_EQ(memdev::find_frame("Number of bytes to insert:"), nullptr);
    EXPECT_EQ(ed->Doc().ChangeCount(), 1);
    EXPECT_EQ(ed->Doc().Size(), 100u);

    // Y saves, and the count box then follows within the same key press, so both answers have to
    // be queued in this order.
    Answer({'Y'});
    answer_count("2");
    Press(key::ins);
    EXPECT_EQ(Disk()[0], 0x12);
    EXPECT_EQ(ed->Doc().Size(), 102u);
}

TEST_F(Insert, EscDuringTheCopyChangesNothing) {
    const auto bytes = pattern_bytes(1000);
    ASSERT_EQ(Open(bytes), 0);
    // Kept for comparison: after a cancel the document must still use the very stream it had open.
    FILE* stream = ed->Doc().Stream();
    ed->GotoOffset(500);
    // 300000 zeros fill several chunks, which gives the copy a chance to see Esc although the file
    // has only 1000 bytes. The z before it must not stop anything, and the last Enter closes the
    // message.
    Answer({'3', '0', '0', '0', '0', '0', key::enter, 'z', key::esc, key::enter});
    Press(key::ins);
    EXPECT_NE(memdev::find_frame("Insert Canceled"), nullptr);
    EXPECT_EQ(ed->Doc().Stream(), stream);
    EXPECT_EQ(ed->Doc().Size(), 1000u);
    EXPECT_EQ(ed->CursorOffset(), 500u);
    EXPECT_TRUE(work_files_in(dir->path()).empty());
    EXPECT_EQ(Status()[27], ' ');
}

} // namespace
