/*
 * Drives the cursor and page of an open editor with key presses and compares the view's top
 * offset, row and column, and its marked block, with worked-out values. A test opens bytes through
 * the fixture, places the cursor with GotoOffset, sends keys with Press and then reads ed->view.
 * The positions assume 20 bytes per row and 24 rows. The end position, one past the last byte, is
 * a valid place for the cursor.
 */
#include "support/editor_fixture.h"

#include <filesystem>
#include <system_error>

#include "console/keyboard.h"

namespace {

using Movement = EditorTest;
constexpr uint32_t shift = control_flag::shift;

// A cursor position as the view holds it. The file offset is top + 20 * row + col, so {980, 1, 0}
// stands for 1000.
struct Where {
    uint32_t top;
    int row;
    int col;
};

void expect_at(HexEdit& ed, Where w) {
    EXPECT_EQ(ed.view.Top(), w.top);
    EXPECT_EQ(ed.view.CursorRow(), w.row);
    EXPECT_EQ(ed.view.CursorCol(), w.col);
}

TEST_F(Movement, KeysFromAKnownPlace) {
    // 1000 bytes, 20 per row, 24 rows, 480 per page.
    struct Case {
        const char* name;
        uint32_t size;
        // Also decides the page before the key. An offset already on the first page leaves top at
        // 0, so 460 starts in row 23; one outside it brings its own row to the top, so 985 starts
        // at top 980, row 0, column 5.
        file_offset from;
        uint16_t key_code;
        Where to;
    };
    const Case cases[] = {
        {"Right on the last byte reaches the end position", 1000, 999, key::right, {980, 1, 0}},
        {"Right on the end position stays", 1000, 1000, key::right, {1000, 0, 0}},
        {"Left at offset 0 stays", 1000, 0, key::left, {0, 0, 0}},
        {"Left at the page top scrolls back one row", 1000, 480, key::left, {460, 0, 19}},
        {"Up at row 0 of the file stays", 1000, 5, key::up, {0, 0, 5}},
        {"Up at row 0 scrolls", 1000, 485, key::up, {460, 0, 5}},
        {"Down past the end goes to the end position", 1000, 985, key::down, {980, 1, 0}},
        {"Down onto the end position is an ordinary move", 1000, 980, key::down, {980, 1, 0}},
        {"Down on the last row scrolls", 1000, 460, key::down, {20, 23, 0}},
        {"End in the row where the file ends", 990, 981, key::end, {980, 0, 10}},
        {"End in a full row", 1000, 981, key::end, {980, 0, 19}},
        {"Home", 1000, 487, key::home, {480, 0, 0}},
        {"PgUp with top equal to a page goes to 0", 1000, 480, key::page_up, {0, 0, 0}},
        {"PgUp with top above a page keeps a row", 1000, 500, key::page_up, {40, 0, 0}},
        {"PgUp at top 0 goes to row 0", 1000, 45, key::page_up, {0, 0, 5}},
        {"PgDn keeps one row", 1000, 0, key::page_down, {460, 0, 0}},
        {"PgDn on a short page goes to the end position", 1000, 960, key::page_down, {960, 2, 0}},
        {"Ctrl+End on a full page goes to its last byte", 1000, 0, key::ctrl_end, {0, 23, 19}},
        {"Ctrl+End on a short page goes to the end", 1000, 960, key::ctrl_end, {960, 2, 0}},
        {"Ctrl+Home", 1000, 487, key::ctrl_home, {480, 0, 0}},
        {"Ctrl+PgUp from a later page", 1000, 700, key::ctrl_page_up, {0, 0, 0}},
        {"Ctrl+PgDn", 1000, 0, key::ctrl_page_down, {540, 23, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Open(std::vector<uint8_t>(c.size, 0x11)), 0);
        ed->GotoOffset(c.from);
        Press(c.key_code);
        expect_at(*ed, c.to);
        // Equality is allowed because the end position equals the size.
        EXPECT_LE(ed->CursorOffset(), ed->Doc().Size());
        ed->RestoreConsole();
    }
}

TEST_F(Movement, CtrlPgDnOn960Bytes) {
    ASSERT_EQ(Open(std::vector<uint8_t>(960, 0x11)), 0);
    // The last row of the page is made to hold the end position: 500 + 23 * 20 = 960. That row has
    // no data, as 960 is a multiple of 20.
    Press(key::ctrl_page_down);
    expect_at(*ed, {500, 23, 0});
    EXPECT_EQ(ed->CursorOffset(), 960u);
}

TEST_F(Movement, PgDnOntoTheLastRowOfData) {
    // Full page whose last byte is the file's last byte: one row of data remains.
    ASSERT_EQ(Open(std::vector<uint8_t>(480, 0x11)), 0);
    ed->GotoOffset(300);
    // The cursor starts in row 15. The page moves on by 23 rows, to 460, where only row 0 has
    // data, so row 15 can't be kept and the cursor goes to 480.
    Press(key::page_down);
    EXPECT_EQ(ed->view.Top(), 460u);
    EXPECT_EQ(ed->view.Count(), 20);
    EXPECT_EQ(ed->CursorOffset(), 480u) << "a cursor below the end position goes to it";
}

TEST_F(Movement, MovingRightThroughTheWholeFileScrollsRowByRow) {
    ASSERT_EQ(Open(pattern_bytes(1234)), 0);
    for (int i = 0; i < 1234; ++i) ASSERT_EQ(ed->MoveRight(), 1);
    // The 1234 moves above end on the end position, one past the last byte; a further move is
    // refused with 0 and changes nothing.
    EXPECT_EQ(ed->MoveRight(), 0);
    EXPECT_EQ(ed->CursorOffset(), 1234u);
    EXPECT_EQ(ed->view.Top() % 20, 0u);
    ed->Render();
    memdev::Frame f = Screen();
    // The page shows the file's bytes at its top.
    char expect[4];
    std::snprintf(expect, sizeof expect, "%02x", pattern_bytes(1234)[ed->view.Top()]);
    EXPECT_EQ(f.text(0, 0, 2), expect);
}

TEST_F(Movement, EndStaysOnThePageWhenTheFileShrankBehindIt) {
    ASSERT_EQ(Open(std::vector<uint8_t>(1000, 0x11)), 0);
    ed->GotoOffset(105); // row 5
    std::error_code error;
    // Shortens the file on disk while the editor still has the old page and a cursor in row 5.
    std::filesystem::resize_file(path, 10, error);
    ASSERT_FALSE(error) << error.message();
    Press(key::alt_s); // reads the page again
    EXPECT_EQ(ed->view.Count(), 10);
    // Row 5 begins at byte 100 of the page but only 10 bytes were read, so a column taken as count
    // minus row start would be negative (10 - 100). Only the valid range is checked.
    Press(key::end);
    EXPECT_GE(ed->view.CursorCol(), 0);
    EXPECT_LT(ed->view.CursorCol(), ed->view.BytesPerRow());
}

TEST_F(Movement, ShiftMarking) {
    ASSERT_EQ(Open(std::vector<uint8_t>(1000, 0x11)), 0);
    ed->GotoOffset(10);
    Press(key::right, shift);
    EXPECT_EQ(ed->view.Marking(), 1);
    EXPECT_EQ(ed->view.BlockStart(), 10u);
    EXPECT_EQ(ed->view.BlockEnd(), 11u);
    EXPECT_EQ(Status()[24], 'B');
    memdev::Frame f = Screen();
    // A byte takes three hex cells, so byte 10 has its digits in cells 30 and 31 and its separator
    // in 32. The characters follow the 20 * 3 hex cells, which puts this one at 60 + 10 = 70.
    EXPECT_EQ(f.at(0, 32).attr, 0x71) << "separator of a marked byte";
    EXPECT_EQ(f.at(0, 70).attr, 0x79);
    Press(key::left, shift);
    EXPECT_EQ(ed->view.BlockStart(), 10u);
    EXPECT_EQ(ed->view.BlockEnd(), 10u);
    Press(key::right);
    EXPECT_EQ(ed->view.Marking(), 0) << "a move without Shift ends the block";
    EXPECT_EQ(Screen().at(0, 30).attr, 0x17);
}

TEST_F(Movement, ShiftHomeStretchesTheBlockBack) {
    ASSERT_EQ(Open(std::vector<uint8_t>(1000, 0x11)), 0);
    ed->GotoOffset(10);
    Press(key::right, shift);
    Press(key::right, shift);
    EXPECT_EQ(ed->view.BlockEnd(), 12u);
    // The cursor stood at the block's end, 12. Home carries the start back to 0 but leaves the end
    // at 12; it doesn't pivot on offset 10, where marking began.
    Press(key::home, shift);
    EXPECT_EQ(ed->view.BlockStart(), 0u);
    EXPECT_EQ(ed->view.BlockEnd(), 12u);
    EXPECT_EQ(ed->CursorOffset(), 0u);
}

TEST_F(Movement, ShiftLeftAtZeroKeepsTheBlock) {
    ASSERT_EQ(Open(std::vector<uint8_t>(100, 0x11)), 0);
    // The cursor can't move, yet marking still starts, with an empty block at 0.
    Press(key::left, shift);
    EXPECT_EQ(ed->view.Marking(), 1);
    EXPECT_EQ(ed->view.BlockStart(), 0u);
    EXPECT_EQ(ed->view.BlockEnd(), 0u);
}

TEST_F(Movement, AnyOtherKeyEndsTheBlock) {
    ASSERT_EQ(Open(std::vector<uint8_t>(100, 0x11)), 0);
    Press(key::right, shift);
    // Not a hex digit, so it has nothing to type in the hex pane, but it still ends the marking.
    Press('z');
    EXPECT_EQ(ed->view.Marking(), 0);
}

TEST_F(Movement, HalfTypedByteSurvivesAScrollUp) {
    ASSERT_EQ(Open(std::vector<uint8_t>(1000, 0x00)), 0);
    ed->GotoOffset(500); // page top 500, row 0
    Press('4');
    EXPECT_EQ(ed->view.pane(), Pane::hex);
    EXPECT_TRUE(ed->view.LowDigit());
    // Moves the cursor between the two digits. The wait for a low digit has to outlive the scroll:
    // '1' then turns 0x00 into 0x01, where a fresh start would give 0x10.
    Press(key::up);
    EXPECT_EQ(ed->view.Top(), 480u);
    Press('1');
    // The low nibble lands on the byte now under the cursor, offset 480.
    const ChangeRecord* rec = ed->Doc().FindChange(480);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->new_byte, 0x01);
}

} // namespace
