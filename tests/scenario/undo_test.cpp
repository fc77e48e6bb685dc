/*
 * Presses keys in an editor opened on a small known file and checks what Alt+Z (undo) and Alt+Y
 * (redo) leave behind. The tests compare the document's pending changes, row 0 of the rendered
 * screen and the cursor offset, so a step that restores the data but not the display or the cursor
 * still fails. Other cases cover a byte picked from a chart, a change that has scrolled off the
 * page, and the point where saving or discarding ends the history. Keys that a box will read are
 * queued before the key press that opens it.
 */
#include "scenario/fileops_helpers.h"

#include <string>
#include <vector>

namespace {

using fileops::answer_count;

// A comparable, printable copy of a change record, so that whole lists can be checked with one
// EXPECT_EQ.
struct Rec {
    file_offset offset;
    uint8_t old_byte;
    uint8_t new_byte;
    bool operator==(const Rec& o) const {
        return offset == o.offset && old_byte == o.old_byte && new_byte == o.new_byte;
    }
};

// The casts print the bytes as numbers; a bare uint8_t would be streamed as a character.
std::ostream& operator<<(std::ostream& os, const Rec& r) {
    return os << "{" << r.offset << ", " << int(r.old_byte) << ", " << int(r.new_byte) << "}";
}

class Undo : public EditorTest {
  protected:
    // The pending changes in offset order.
    std::vector<Rec> Records() const {
        std::vector<Rec> out;
        ChangeRecord r{};
        // Each search starts one past the record just found, or the same record would come back
        // forever. With changes at 0 and 1, the searches start at 0, 1 and 2, and the last finds
        // nothing.
        for (file_offset at = 0; ed->Doc().Changes().NextAt(at, &r); at = r.offset + 1)
            out.push_back({r.offset, r.old_byte, r.new_byte});
        return out;
    }
    // Each of the first count bytes of row 0 as its hex cells show it, and whether its cells
    // are in the change colours.
    void ExpectRow(const std::vector<uint8_t>& shown, const std::vector<Rec>& records) const {
        const memdev::Frame f = Screen();
        for (size_t i = 0; i < shown.size(); ++i) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02x", shown[i]);
            // A byte takes three columns, two digits and a gap, so byte 2 starts at column 6. At
            // 20 bytes a row the character pane therefore starts at column 60.
            const int col = 3 * static_cast<int>(i);
            EXPECT_EQ(f.text(0, col, 2), hex) << "byte " << i;
            bool changed = false;
            for (const Rec& r : records) changed = changed || r.offset == i;
            const bool cursor = ed->CursorOffset() == i;
            // The byte under the cursor is drawn in the cursor's own colours, so only its digits
            // are checked.
            if (!cursor) {
                EXPECT_EQ(f.at(0, col).attr, changed ? 0x9E : 0x17) << "byte " << i;
                EXPECT_EQ(f.at(0, 60 + static_cast<int>(i)).attr, changed ? 0x1E : 0x97);
            }
        }
        // The star depends on the whole list of records, not just on the bytes in shown.
        EXPECT_EQ(Status()[27], records.empty() ? ' ' : '*');
    }
};

TEST_F(Undo, StepsOverTypingAndBackspace) {
    struct Case {
        const char* name;
        std::vector<uint16_t> keys;
        std::vector<Rec> records;
        std::vector<uint8_t> row; // the first four bytes as shown
        file_offset cursor;
    };
    // Records hold the file's byte as the old value, however often the byte was changed: 0x10
    // typed to 0x41 and then 0x42 undoes to {0, 0x10, 0x41}. Backspace is a step of its own, so
    // undoing it brings 0x41 back. Undo and redo leave the cursor on the byte they changed, not
    // after it, which is why the last case ends at 2; its fourth Alt+Y has nothing left to redo.
    const std::vector<Case> cases = {
        {"a typed byte is one step", {'4', '1', key::alt_z}, {}, {0x10, 0x10, 0x10, 0x10}, 0},
        {"redo types it again",
         {'4', '1', key::alt_z, key::alt_y},
         {{0, 0x10, 0x41}},
         {0x41, 0x10, 0x10, 0x10},
         0},
        {"one byte of two",
         {'4', '1', '4', '2', key::alt_z},
         {{0, 0x10, 0x41}},
         {0x41, 0x10, 0x10, 0x10},
         1},
        {"two undos, one redo",
         {'4', '1', '4', '2', key::alt_z, key::alt_z, key::alt_y},
         {{0, 0x10, 0x41}},
         {0x41, 0x10, 0x10, 0x10},
         0},
        {"only the high digit", {'4', key::alt_z}, {}, {0x10, 0x10, 0x10, 0x10}, 0},
        {"a high digit the byte already had",
         {'1', '7', key::alt_z},
         {},
         {0x10, 0x10, 0x10, 0x10},
         0},
        {"the second change of a byte goes back to the first",
         {'4', '1', key::left, '4', '2', key::alt_z},
         {{0, 0x10, 0x41}},
         {0x41, 0x10, 0x10, 0x10},
         0},
        {"typing the file value back is undone to the change",
         {'4', '1', key::left, '1', '0', key::alt_z},
         {{0, 0x10, 0x41}},
         {0x41, 0x10, 0x10, 0x10},
         0},
        {"characters",
         {key::tab, 'a', 'b', key::alt_z},
         {{0, 0x10, 'a'}},
         {'a', 0x10, 0x10, 0x10},
         1},
        {"backspace is undone",
         {'4', '1', key::backspace, key::alt_z},
         {{0, 0x10, 0x41}},
         {0x41, 0x10, 0x10, 0x10},
         0},
        {"backspace after a high digit, undone twice",
         {'4', key::backspace, key::alt_z, key::alt_z},
         {},
         {0x10, 0x10, 0x10, 0x10},
         0},
        {"a new change drops what could be redone",
         {'4', '1', key::alt_z, '5', '5', key::alt_y},
         {{0, 0x10, 0x55}},
         {0x55, 0x10, 0x10, 0x10},
         1},
        {"nothing to undo", {key::right, key::alt_z, key::alt_y}, {}, {0x10, 0x10, 0x10, 0x10}, 1},
        {"undo to the start, redo to the end",
         {'a', 'a', 'b', 'b', 'c', 'c', key::alt_z, key::alt_z, key::alt_z, key::alt_y, key::alt_y,
          key::alt_y, key::alt_y},
         {{0, 0x10, 0xAA}, {1, 0x10, 0xBB}, {2, 0x10, 0xCC}},
         {0xAA, 0xBB, 0xCC, 0x10},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Open(std::vector<uint8_t>(100, 0x10)), 0);
        for (uint16_t k : c.keys) Press(k);
        // This covers the whole file, while the row check sees only its first four bytes.
        EXPECT_EQ(Records(), c.records);
        ExpectRow(c.row, c.records);
        EXPECT_EQ(ed->CursorOffset(), c.cursor);
        // Even when half a byte was undone, the next digit typed must be a high one.
        EXPECT_FALSE(ed->view.LowDigit());
        ed->RestoreConsole();
    }
}

TEST_F(Undo, AsciiChartChoiceIsOneStep) {
    ASSERT_EQ(Open(std::vector<uint8_t>(10, 0x41)), 0);
    // Two steps down from the current 0x41 choose 0x43.
    Answer({key::down, key::down, key::enter});
    Press(key::ctrl_a);
    EXPECT_EQ(Records(), (std::vector<Rec>{{0, 0x41, 0x43}}));
    // Moves off the changed byte, so that the cursor check below can only pass if undo moves it
    // back.
    Press(key::right);
    Press(key::alt_z);
    EXPECT_TRUE(Records().empty());
    ExpectRow({0x41, 0x41}, {});
    EXPECT_EQ(ed->CursorOffset(), 0u) << "the cursor goes to the byte undone";
    Press(key::alt_y);
    EXPECT_EQ(Records(), (std::vector<Rec>{{0, 0x41, 0x43}}));
}

TEST_F(Undo, AChangeOffThePageIsUndoneWhereItIs) {
    ASSERT_EQ(Open(pattern_bytes(100000)), 0);
    Keys({'f', 'f', key::ctrl_page_down});
    // Makes sure that byte 0 really is off the page before the undo.
    ASSERT_GT(ed->view.Top(), 0u);
    Press(key::alt_z);
    EXPECT_TRUE(Records().empty());
    EXPECT_EQ(ed->view.Top(), 0u) << "the page with the byte is shown";
    EXPECT_EQ(ed->CursorOffset(), 0u);
    ExpectRow({pattern_bytes(1)[0]}, {});
    // Leaves the page again, so that redo has to bring it back as well.
    Press(key::ctrl_page_down);
    Press(key::alt_y);
    EXPECT_EQ(Records(), (std::vector<Rec>{{0, pattern_bytes(1)[0], 0xFF}}));
    EXPECT_EQ(ed->view.Top(), 0u);
}

TEST_F(Undo, HistoryEndsWhereTheFileIsSavedOrDiscarded) {
    enum Act { save, insert_after_saving, discard };
    for (Act act : {save, insert_after_saving, discard}) {
        SCOPED_TRACE(act);
        ASSERT_EQ(Open(std::vector<uint8_t>(10, 0x10)), 0);
        Keys({'4', '1', '4', '2'});
        if (act == save) {
            Press(key::alt_s);
        } else if (act == insert_after_saving) {
            // The insertion is the one step left: undone and redone, the saved bytes stay.
            Answer({'Y'});
            // The answers are queued in the order they are needed: Y first, then the number of
            // bytes to insert. The cursor is at 2 after the typing, so the two zeros land after
            // 0x41 0x42.
            answer_count("2");
            Press(key::ins);
            ASSERT_EQ(ed->Doc().Size(), 12u);
            Keys({key::alt_z});
            EXPECT_EQ(ed->Doc().Size(), 10u);
            Keys({key::alt_y});
            EXPECT_EQ(ed->Doc().Size(), 12u);
            EXPECT_EQ(ed->Doc().History().UndoSteps(), 1u);
            Keys({key::alt_z});
            // The file after the insertion is kept for its redo.
            EXPECT_EQ(work_files_in(dir->path()).size(), 1u);
            Keys({key::alt_y, key::alt_s});
            EXPECT_TRUE(work_files_in(dir->path()).empty());
            EXPECT_EQ(Disk(), std::vector<uint8_t>({0x41, 0x42, 0, 0, 0x10, 0x10, 0x10, 0x10, 0x10,
                                                    0x10, 0x10, 0x10}));
        } else {
            Answer({'N'});
            EXPECT_EQ(Press(key::alt_x), -7);
        }
        // The three ways leave different bytes and cursors, so the state is compared with itself
        // rather than with fixed values.
        const std::vector<Rec> before = Records();
        const file_offset cursor = ed->CursorOffset();
        // Two bytes were typed, so two undos would reach both if their steps had outlived the save
        // or the discard.
        Keys({key::alt_z, key::alt_z, key::alt_y});
        EXPECT_EQ(Records(), before);
        EXPECT_EQ(ed->CursorOffset(), cursor);
        EXPECT_EQ(ed->Doc().History().UndoSteps(), 0u);
        ed->RestoreConsole();
    }
}

TEST_F(Undo, ANewChangeAfterTheSaveIsUndoneToTheSavedByte) {
    ASSERT_EQ(Open(std::vector<uint8_t>(10, 0x10)), 0);
    // The save makes 0x41 the file's own byte. Undoing 0x42 returns to it, so no record is left
    // and the byte loses its change colours.
    Keys({'4', '1', key::alt_s, key::left, '4', '2', key::alt_z});
    EXPECT_TRUE(Records().empty());
    EXPECT_EQ(Disk()[0], 0x41);
    ExpectRow({0x41}, {});
}

} // namespace
