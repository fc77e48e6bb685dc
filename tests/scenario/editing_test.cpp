/*
 * Types keys into an open editor and follows them into the change records, the page and the status
 * bar. A record belongs to one offset and holds the file's byte beside the new one. Typing the
 * file's byte back or pressing Backspace takes the record away again, so many tests watch
 * ChangeCount() return to 0.
 */
#include "support/editor_fixture.h"

#include "console/keyboard.h"
#include "support/document_probe.h"

namespace {

using Editing = EditorTest;

// Copies the record out, so the caller's values stay put when later keys change or remove it.
// Without a record at the offset, out is left as it was.
bool record_of(HexEdit& ed, file_offset offset, ChangeRecord* out) {
    const ChangeRecord* found = ed.Doc().FindChange(offset);
    if (found) *out = *found;
    return found != nullptr;
}

TEST_F(Editing, TwoDigitsMakeOneRecordInChangeColours) {
    ASSERT_EQ(Open(std::vector<uint8_t>(100, 0x00)), 0);
    Press('4');
    ChangeRecord rec{};
    ASSERT_TRUE(record_of(*ed, 0, &rec));
    EXPECT_EQ(rec.new_byte, 0x40) << "the high nibble is recorded at once";
    EXPECT_EQ(Screen().cursor_col, 1);
    Press('1');
    ASSERT_TRUE(record_of(*ed, 0, &rec));
    // The second digit goes into the same record: new_byte moves from 0x40 to 0x41 while old_byte
    // remains the file's 0x00.
    EXPECT_EQ(rec.old_byte, 0x00);
    EXPECT_EQ(rec.new_byte, 0x41);
    EXPECT_EQ(ed->CursorOffset(), 1u);
    memdev::Frame f = Screen();
    EXPECT_EQ(f.text(0, 0, 2), "41");
    EXPECT_EQ(f.at(0, 0).attr, 0x9E);
    EXPECT_EQ(f.at(0, 60).ch, 'A');
    EXPECT_EQ(f.at(0, 60).attr, 0x1E);
    EXPECT_EQ(Status()[27], '*');
    EXPECT_EQ(ed->Doc().ChangeCount(), 1);
}

TEST_F(Editing, SameDigitRecordsNothingButMovesToTheLowNibble) {
    ASSERT_EQ(Open(std::vector<uint8_t>(10, 0x4A)), 0);
    Press('4');
    EXPECT_EQ(ed->Doc().ChangeCount(), 0);
    EXPECT_EQ(ed->view.pane(), Pane::hex);
    EXPECT_TRUE(ed->view.LowDigit());
    Press('a');
    EXPECT_EQ(ed->Doc().ChangeCount(), 0) << "lower-case a is the same nibble";
    EXPECT_EQ(ed->CursorOffset(), 1u);
}

TEST_F(Editing, TypingTheOldValueBackRemovesTheRecord) {
    ASSERT_EQ(Open(std::vector<uint8_t>(10, 0x12)), 0);
    // After 41 the cursor is on byte 1; Left returns to byte 0, and 1 then 2 turn 0x41 into 0x11
    // and 0x12. That equals the file's byte, so the record goes.
    Keys({'4', '1', key::left, '1', '2'});
    EXPECT_EQ(ed->Doc().ChangeCount(), 0);
    EXPECT_EQ(Status()[27], ' ');
    EXPECT_EQ(Screen().at(0, 0).attr, 0x17);
    EXPECT_EQ(Screen().at(0, 60).attr, 0x97);
}

TEST_F(Editing, BackspaceUndoesToTheFilesByte) {
    struct Case {
        const char* name;
        std::vector<uint16_t> keys;
        file_offset cursor;
    };
    const std::vector<Case> cases = {
        {"after the high nibble", {'f'}, 0},
        {"after a whole byte", {'f', 'f'}, 0},
        {"after three changes of one byte",
         {'1', '1', key::left, '2', '2', key::left, '3', '3'},
         0},
        {"in the ASCII pane", {key::tab, 'x'}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Open(std::vector<uint8_t>(10, 0x5A)), 0);
        for (uint16_t k : c.keys) Press(k);
        // After a lone high digit the cursor is still on byte 0 and stays there; in the other
        // cases it has moved to byte 1 and steps back. Either way the file's 0x5A returns, not the
        // value before the last change.
        Press(key::backspace);
        EXPECT_EQ(ed->Doc().ChangeCount(), 0);
        EXPECT_EQ(ed->view.Byte(0), 0x5A);
        EXPECT_EQ(ed->CursorOffset(), c.cursor);
        EXPECT_FALSE(ed->view.LowDigit());
        EXPECT_EQ(Screen().text(0, 0, 2), "5a");
        ed->RestoreConsole();
    }
}

TEST_F(Editing, BackspaceAtOffsetZeroDoesNothing) {
    ASSERT_EQ(Open(std::vector<uint8_t>(10, 1)), 0);
    Press(key::backspace);
    EXPECT_EQ(ed->CursorOffset(), 0u);
    Press(0x08); // Ctrl+H arrives as Backspace
    EXPECT_EQ(ed->CursorOffset(), 0u);
}

TEST_F(Editing, AsciiPaneStoresEveryUnclaimedCode) {
    ASSERT_EQ(Open(std::vector<uint8_t>(10, 0)), 0);
    Press(key::tab);
    Keys({'a', key::enter, 0xFFE9});
    EXPECT_EQ(ed->view.Byte(0), 'a');
    EXPECT_EQ(ed->view.Byte(1), 0x0D) << "Enter is not claimed by the dispatcher";
    EXPECT_EQ(ed->view.Byte(2), 0x00) << "typed characters above 0x7F are ignored";
    EXPECT_EQ(ed->CursorOffset(), 2u);
}

TEST_F(Editing, AsciiTypingOnTheLastByteOfAPageScrolls) {
    ASSERT_EQ(Open(std::vector<uint8_t>(1000, 0)), 0);
    // Offset 479 is the last of 24 rows of 20 bytes. Typing there moves the cursor to 480, so the
    // page scrolls by one row: its top becomes 20 and the typed byte shows on row 22.
    ed->GotoOffset(479);
    Press(key::tab);
    Press('a');
    EXPECT_EQ(ed->view.Top(), 20u);
    EXPECT_EQ(ed->view.CursorRow(), 23);
    EXPECT_EQ(ed->view.CursorCol(), 0);
    EXPECT_EQ(Screen().at(22, 79).ch, 'a');
}

TEST_F(Editing, NothingIsRecordedAtTheEndPosition) {
    ASSERT_EQ(Open(std::vector<uint8_t>(3, 0)), 0);
    Keys({key::end, '7', '7'});
    EXPECT_EQ(ed->Doc().ChangeCount(), 0);
    EXPECT_EQ(ed->CursorOffset(), 3u);
}

TEST_F(Editing, ChangesSurviveScrollingAway) {
    ASSERT_EQ(Open(std::vector<uint8_t>(2000, 0)), 0);
    // The file is longer than the 480 bytes of a page, so byte 0 leaves the page and its change
    // has to be laid over it again on the way back.
    Keys({'a', 'b', key::ctrl_page_down, key::ctrl_page_up});
    EXPECT_EQ(ed->view.Byte(0), 0xAB);
    EXPECT_EQ(Screen().at(0, 0).attr, 0x4F);
    EXPECT_EQ(Screen().at(0, 60).attr, 0xCF);
    Press(key::right);
    EXPECT_EQ(Screen().at(0, 0).attr, 0x9E) << "the change colour shows once the cursor leaves";
    EXPECT_EQ(Screen().at(0, 60).attr, 0x1E);
}

TEST_F(Editing, ReadOnlyRefusesChanges) {
    ASSERT_EQ(Open(std::vector<uint8_t>(10, 0)), 0);
    DocumentProbe::SetReadOnly(ed->Doc(), true);
    Answer({key::enter});
    Press('4');
    EXPECT_EQ(ed->Doc().ChangeCount(), 0);
    // A refused digit must not move on to the low half, or the next digit would land in the wrong
    // nibble.
    EXPECT_FALSE(ed->view.LowDigit());
    EXPECT_EQ(ed->view.pane(), Pane::hex);
    Press('z'); // not a digit: no box, nothing queued needed
    Press(key::tab);
    // The ASCII pane raises a box of its own, which needs its own Enter.
    Answer({key::enter});
    Press('q');
    EXPECT_EQ(ed->Doc().ChangeCount(), 0);
    EXPECT_EQ(ed->CursorOffset(), 0u);
    EXPECT_NE(memdev::find_frame("Unable to change this READ ONLY file."), nullptr);
}

} // namespace
