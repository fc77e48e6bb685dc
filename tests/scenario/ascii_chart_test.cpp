/*
 * Drives the ASCII chart through the editor's keys on an in-memory console and checks both what it
 * draws and what it does to the file. A test opens a small file, queues the keys the chart is to
 * read, then presses Ctrl+A; the queue has to be filled first because the box runs from opening to
 * closing inside that one press. Captured frames show the box while it was up, Screen() shows the
 * page after it closed, and the document tells whether a change was recorded.
 */
#include "support/editor_fixture.h"

#include <cstdio>
#include <string>

#include "console/keyboard.h"
#include "support/document_probe.h"

namespace {

// On 80 x 25 the chart box is 17 x 22: top row 1, left column 31; 13 visible rows.
constexpr int list_row = 1 + 4;
constexpr int list_col = 31 + 2;
constexpr int visible = 13;

// Builds the 13 characters of one list row, so 65 gives "  65  41   A ". The hex digits start at
// column 6 and the character stands at column 11, which is where the cursor tests look. Value 0 is
// drawn as a blank; a NUL put in by %c would end the returned string early.
std::string chart_row(int v) {
    char text[16];
    std::snprintf(text, sizeof text, " %3d  %02x   %c ", v, v, v == 0 ? ' ' : v);
    return text;
}

class Chart : public EditorTest {
  protected:
    // A file whose first byte is value, the cursor on it.
    void OpenOn(uint8_t value) { ASSERT_EQ(Open({value, 0x10, 0x20}), 0); }
    // EXPECT rather than ASSERT, since a function that returns a value cannot use ASSERT. The
    // static empty frame gives the reference something that outlives the call when no chart was
    // drawn.
    const memdev::Frame& ChartFrame() {
        const memdev::Frame* f = memdev::find_frame("ASCII Chart");
        EXPECT_NE(f, nullptr);
        static memdev::Frame none;
        return f ? *f : none;
    }
    // The value on the first visible row and the row that is selected.
    void Window(const memdev::Frame& f, int* first, int* selected) {
        *first = std::stoi(f.text(list_row, list_col + 1, 3));
        *selected = -1;
        // 0x5F marks the selected row. With no such row, selected stays -1.
        for (int i = 0; i < visible; ++i)
            if (f.at(list_row + i, list_col).attr == 0x5F) *selected = i;
    }
};

TEST_F(Chart, OpensWithTheCursorsByteSelected) {
    struct Case {
        uint8_t value;
        int first;
        int selected_row;
    };
    // The window starts 6 rows above the byte, held between 0 and 243 (256 values less 13 rows).
    // 0x41 is 65, so it starts at 59; 0xFA is 250, where 244 is cut back to 243 and the selection
    // lands on row 7.
    const Case cases[] = {{0x41, 59, 6}, {0x00, 0, 0}, {0xFF, 243, 12}, {0xFA, 243, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.value));
        OpenOn(c.value);
        Answer({key::esc});
        Press(key::ctrl_a);
        const memdev::Frame& f = ChartFrame();
        int first = 0, selected = 0;
        Window(f, &first, &selected);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(selected, c.selected_row);
        for (int i = 0; i < visible; ++i) {
            EXPECT_EQ(f.text(list_row + i, list_col, 13), chart_row(c.first + i)) << i;
            // Column 12 is the last of the row, so with Window's look at column 0 the highlight is
            // checked at both ends.
            EXPECT_EQ(f.at(list_row + i, list_col + 12).attr, i == c.selected_row ? 0x5F : 0x47);
        }
        EXPECT_EQ(f.text(list_row - 2, list_col - 1, 14), "  Dec Hex Char");
        EXPECT_EQ(f.cursor_row, list_row + c.selected_row);
        EXPECT_EQ(f.cursor_col, list_col + 6) << "on the hex digits from the hex pane";
        EXPECT_EQ(f.cursor_size, 100);
        EXPECT_EQ(ed->Doc().ChangeCount(), 0);
        ed->RestoreConsole();
    }
}

TEST_F(Chart, FromTheAsciiPaneTheCursorSitsOnTheCharacter) {
    OpenOn('A');
    Press(key::tab);
    Answer({key::esc});
    Press(key::ctrl_a);
    EXPECT_EQ(ChartFrame().cursor_col, list_col + 11);
}

TEST_F(Chart, KeysMoveTheSelectionAndTheWindow) {
    struct Case {
        const char* name;
        uint8_t start;
        std::vector<uint16_t> keys;
        int selection;
        int first;
    };
    // A page is 12 values, one less than the rows shown, and moves window and selection together:
    // PgDn takes 65 to 77 and the first row from 59 to 71. Single steps scroll only at an edge:
    // the window from 59 ends at 71, so the seventh Down, to 72, moves it to 60.
    const std::vector<Case> cases = {
        {"Up", 0x41, {key::up}, 0x40, 59},
        {"Up within the window", 59, {key::up}, 58, 53},
        {"Up past the first row", 0x41, {key::ctrl_home, key::up}, 58, 58},
        {"Down", 0x41, {key::down}, 0x42, 59},
        {"Down past the last row",
         0x41,
         {key::down, key::down, key::down, key::down, key::down, key::down, key::down},
         72,
         60},
        {"PgUp", 0x41, {key::page_up}, 53, 47},
        {"PgUp near the top", 11, {key::page_up}, 0, 0},
        {"PgUp from row n-1", 12, {key::page_up}, 0, 0},
        {"PgDn", 0x41, {key::page_down}, 77, 71},
        {"PgDn near the end", 243, {key::page_down}, 255, 243},
        {"PgDn just before the end", 242, {key::page_down}, 254, 243},
        {"Home", 0x41, {key::home}, 0, 0},
        {"Ctrl+PgUp", 0x41, {key::ctrl_page_up}, 0, 0},
        {"End", 0x41, {key::end}, 255, 243},
        {"Ctrl+PgDn", 0x41, {key::ctrl_page_down}, 255, 243},
        {"Ctrl+Home", 0x41, {key::ctrl_home}, 59, 59},
        {"Ctrl+End", 0x41, {key::ctrl_end}, 71, 59},
        {"nothing below 0", 0, {key::up, key::page_up, key::home, key::ctrl_page_up}, 0, 0},
        {"nothing above 255",
         255,
         {key::down, key::page_down, key::end, key::ctrl_page_down},
         255,
         243},
        {"typing does not jump", 0x41, {'z', '0', key::left, key::f1}, 0x41, 59},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenOn(c.start);
        for (uint16_t k : c.keys) memdev::queue_key(k);
        memdev::queue_key(key::enter);
        Press(key::ctrl_a);
        int first = 0, selected = 0;
        // The expected values are those after the last move, so this has to read the latest chart
        // frame, not the one it opened with.
        Window(ChartFrame(), &first, &selected);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(first + selected, c.selection);
        EXPECT_EQ(ed->view.Byte(0), c.selection) << "Enter writes the selection";
        ed->RestoreConsole();
    }
}

TEST_F(Chart, EnterOnAnotherValueRecordsOneChange) {
    OpenOn(0x41);
    Answer({key::down, key::down, key::enter});
    Press(key::ctrl_a);
    ASSERT_EQ(ed->Doc().ChangeCount(), 1);
    // Checked before the record is copied through the pointer below.
    ASSERT_NE(ed->Doc().FindChange(0), nullptr);
    const ChangeRecord rec = *ed->Doc().FindChange(0);
    EXPECT_EQ(rec.offset, 0u);
    EXPECT_EQ(rec.old_byte, 0x41);
    EXPECT_EQ(rec.new_byte, 0x43);
    EXPECT_EQ(ed->CursorOffset(), 0u) << "the cursor stays";
    EXPECT_EQ(Screen().text(0, 0, 2), "43");
    EXPECT_EQ(Screen().at(0, 60).ch, 'C');
    EXPECT_EQ(Status()[27], '*');
}

TEST_F(Chart, SameValueOrEscRecordsNothing) {
    OpenOn(0x41);
    Answer({key::down, key::up, key::enter});
    Press(key::ctrl_a);
    EXPECT_EQ(ed->Doc().ChangeCount(), 0);
    Answer({key::down, key::down, key::esc});
    Press(key::ctrl_a);
    EXPECT_EQ(ed->Doc().ChangeCount(), 0);
    EXPECT_EQ(ed->view.Byte(0), 0x41);
    EXPECT_FALSE(Screen().contains("ASCII Chart")) << "the box is gone";
}

TEST_F(Chart, ReadOnlyFileGetsTheAlertAfterAChoice) {
    OpenOn(0x41);
    DocumentProbe::SetReadOnly(ed->Doc(), true);
    Answer({key::enter});
    Press(key::ctrl_a);
    EXPECT_EQ(memdev::find_frame("READ ONLY"), nullptr) << "same value: no alert";
    // Down and the first Enter choose a new value; the second Enter closes the alert.
    Answer({key::down, key::enter, key::enter});
    Press(key::ctrl_a);
    const memdev::Frame* alert = memdev::find_frame("Unable to change this READ ONLY file.");
    ASSERT_NE(alert, nullptr);
    EXPECT_FALSE(alert->contains("ASCII Chart")) << "the chart is gone before the alert";
    EXPECT_EQ(ed->Doc().ChangeCount(), 0);
}

TEST_F(Chart, TheEndPositionHasNoByteToChange) {
    OpenOn(0x41);
    // The file has 3 bytes, so offset 3 is the position just past the last one.
    ed->GotoOffset(3);
    Answer({key::down, key::enter});
    Press(key::ctrl_a);
    int first = 0, selected = 0;
    Window(ChartFrame(), &first, &selected);
    EXPECT_EQ(first + selected, 1) << "the chart started on 0";
    EXPECT_EQ(ed->Doc().ChangeCount(), 0);
}

// Five screen rows fewer than 25 leave 8 list rows, and the selection starts 4 down: 0x80 is 128,
// so the rows run from 124 to 131 and 128 is on screen row 5 + 4 = 9.
TEST_F(Chart, SmallestConsoleShowsEightRows) {
    ASSERT_EQ(Open({0x80}, 50, 20), 0);
    Answer({key::esc});
    Press(key::ctrl_a);
    // 17 x 17 box at row 1, column 16.
    const memdev::Frame& f = ChartFrame();
    EXPECT_EQ(f.text(5, 18, 13), chart_row(124));
    EXPECT_EQ(f.text(12, 18, 13), chart_row(131));
    EXPECT_EQ(f.at(9, 18).attr, 0x5F);
    EXPECT_EQ(f.text(14, 18, 5), "Enter") << "the buttons follow the rows";
    EXPECT_EQ(f.text(14, 26, 6), "Select");
}

} // namespace
