#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/keyboard.h"
#include "dialog/dialog.h"
#include "dialog_test_support.h"
#include "support/memory_device.h"

// Boxes in a window smaller than the grid, which keeps the editor's minimum of 50x20:
// the user sees only the window's part of it (memdev::on_window), so that is where a box
// must be.
namespace {

using namespace dialog_test;

const std::string file_line = "File:" + std::string(41, ' ');

class SmallWindow : public DialogTest {
  protected:
    // The window the terminal has, the grid the size the editor keeps.
    void Windowed(int cols, int rows, int grid_cols = 50, int grid_rows = 20) {
        Window(cols, rows);
        con_fit_window(static_cast<uint16_t>(grid_cols), static_cast<uint16_t>(grid_rows));
        paint_pattern();
    }
    // The file name prompt of the block commands: 48x8, a field on row 2, two buttons.
    void BuildPrompt(Dialog& d, char* buffer) {
        d.SetTitle("Select Paste File");
        d.AddLine(file_line.c_str());
        d.AddButton(key::enter, "Enter", "OK");
        d.AddButton(key::esc, " Esc ", "Cancel");
        d.SetField(2, 7, 40, buffer, nullptr);
    }
};

// A picture's text as cells: '~' the lower half block of a key cap.
std::string cells(std::string text) {
    for (char& c : text) c = static_cast<char>(picture_char(c));
    return text;
}

// The box rows a window of each height keeps, top to bottom: the title, the buttons, the
// field, the text, in that order of need; the rows kept stay in the box's order.
TEST_F(SmallWindow, ATallBoxKeepsItsTitleAndButtonsFirstThenItsField) {
    const std::string title = " Select Paste File" + std::string(30, ' ');
    const std::string field = " File: name" + std::string(37, ' ');
    const std::string enter = "  Enter ~ OK" + std::string(36, ' ');
    const std::string esc = "   Esc  ~ Cancel" + std::string(32, ' ');
    const std::string shadow = "  ^^^^^^^" + std::string(39, ' ');
    const std::string blank(48, ' ');
    struct Case {
        int rows;
        std::vector<std::string> shown;
        int field_row; // -1: left out
    };
    const Case cases[] = {
        {1, {title}, -1},
        {2, {title, enter}, -1},
        {3, {title, enter, esc}, -1},
        {4, {title, field, enter, esc}, 1},
        // Then the blank rows from the top, before the buttons' shadows.
        {6, {title, blank, field, blank, enter, esc}, 2},
        // All of it, the last row on the window's last row with the status bar.
        {8, {title, blank, field, blank, enter, shadow, esc, shadow}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        Windowed(48, c.rows);
        const Frame before = memdev::grid();
        char buffer[41] = "name";
        Dialog d;
        BuildPrompt(d, buffer);
        ASSERT_EQ(d.Show(), BoxResult::done);
        const Frame f = memdev::grid();
        const Frame w = memdev::on_window(f);
        ASSERT_EQ(w.rows, c.rows);
        for (int r = 0; r < c.rows; ++r)
            EXPECT_EQ(w.text(r, 0, 48), cells(c.shown[static_cast<size_t>(r)])) << "row " << r;
        // Nothing of the box lands on the grid rows the window does not show.
        for (int r = c.rows - 1; r < 19; ++r)
            for (int col = 0; col < 50; ++col)
                EXPECT_EQ(f.at(r, col).ch, before.at(r, col).ch) << r << "," << col;
        expect_cells(w, 0, 0, " Sel", "TTTT");
        // Where the field is kept, the cursor stands after its text in it.
        if (c.field_row >= 0) {
            expect_cells(w, c.field_row, 6, " name ", "BFFFFF");
            EXPECT_EQ(w.cursor_row, c.field_row);
            EXPECT_EQ(w.cursor_col, 11);
        }
        d.Hide();
        EXPECT_TRUE(same_cells(memdev::grid(), before));
    }
}

TEST_F(SmallWindow, ABoxThatFitsTheWindowIsCentredOnItNotOnTheGrid) {
    struct Case {
        int cols, rows;
        int32_t top, left;
    };
    // 48x8 in windows of 48x12, 49x8 and one wider than the grid (the grid is what shows).
    const Case cases[] = {{48, 12, 2, 0}, {49, 8, 0, 0}, {30, 19, 5, 0}, {60, 30, 6, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cols << "x" << c.rows);
        Windowed(c.cols, c.rows);
        char buffer[41] = "";
        Dialog d;
        BuildPrompt(d, buffer);
        ASSERT_EQ(d.Show(), BoxResult::done);
        const Geometry g = frame_of(d);
        EXPECT_EQ(g.top, c.top);
        EXPECT_EQ(g.left, c.left);
        const Frame w = memdev::on_window(memdev::grid());
        expect_cells(w, c.top, c.left, " Select", "TTTTTTT");
        EXPECT_EQ(w.text(c.top + 6, c.left, 16), cells("   Esc  ~ Cancel"));
        d.Hide();
    }
}

// Callers that draw into the box at GetFrame's place (the search fields, the progress
// bar) draw past the grid's end when the box is squeezed, never over the rows it shows;
// Hide puts back all of it.
TEST_F(SmallWindow, ASqueezedBoxReportsItsFrameBelowTheWindowAndHideRestoresIt) {
    Windowed(48, 4);
    const Frame before = memdev::grid();
    char buffer[41] = "";
    Dialog d;
    BuildPrompt(d, buffer);
    ASSERT_EQ(d.Show(), BoxResult::done);
    const Geometry g = frame_of(d);
    EXPECT_EQ(g.top, 20);
    EXPECT_EQ(g.height, 8);
    const Frame shown = memdev::on_window(memdev::grid());
    for (int r = 0; r < g.height; ++r) con_write_text(static_cast<uint16_t>(g.top + r), 1, "zz");
    con_fill_attr(static_cast<uint16_t>(g.top), 0, 40, static_cast<uint16_t>(g.height), 0x0E);
    EXPECT_TRUE(same_cells(memdev::on_window(memdev::grid()), shown));
    d.Hide();
    EXPECT_TRUE(same_cells(memdev::grid(), before));
}

// A box that draws its own fields (the search boxes: a title, six lines, four buttons) says
// which rows are typed into: squeezed, it keeps them right after the title, and what its
// caller draws through it lands on the rows the window shows, or nowhere.
TEST_F(SmallWindow, ARowTypedIntoIsKeptAfterTheTitleAndDrawnWhereItShows) {
    struct Case {
        int cols, rows;
        int typed_row; // window row of box row 3
        int hex_row;   // window row of box row 5, -1: left out
    };
    const Case cases[] = {{48, 4, 1, -1}, {48, 8, 2, -1}, {48, 12, 3, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        Windowed(c.cols, c.rows);
        Dialog d;
        d.SetTitle("Search");
        d.AddLine("Search For:");
        for (int i = 0; i < 5; ++i) d.AddLine("                                      ");
        d.AddButton(key::tab, " Tab ", "Toggle Hex/ASCII");
        d.AddButton(0x2E00, "Alt C", "Case Sensitive?: No");
        d.AddButton(key::enter, "Enter", "Search");
        d.AddButton(key::esc, " Esc ", "Cancel");
        d.AddTypedRow(3);
        ASSERT_EQ(d.Show(), BoxResult::done);
        EXPECT_TRUE(d.ShowsRow(3));
        EXPECT_EQ(d.ShowsRow(5), c.hex_row >= 0);
        d.DrawText(3, 3, "xy");
        d.DrawChar(3, 5, 'z');
        d.DrawAttr(3, 3, 3, 1, 0x0E);
        d.SetCursor(3, 6);
        const Frame w = memdev::on_window(memdev::grid());
        EXPECT_EQ(w.text(0, 4, 7), " Search");
        expect_cells(w, c.typed_row, 7, "xyz ", "FFFB");
        EXPECT_EQ(w.cursor_row, c.typed_row);
        EXPECT_EQ(w.cursor_col, 10);
        const Frame drawn = memdev::grid();
        d.DrawText(5, 3, "qq");
        d.DrawAttr(5, 3, 2, 1, 0x0E);
        if (c.hex_row < 0) {
            // A row left out takes nothing, not even a grid row the window does not show.
            EXPECT_TRUE(same_cells(memdev::grid(), drawn));
        } else {
            expect_cells(memdev::on_window(memdev::grid()), c.hex_row, 7, "qq", "FF");
        }
        d.Hide();
    }
}

// Typed into on the window, chosen by its keys: the box acts as it says.
TEST_F(SmallWindow, KeysActOnASqueezedBoxAsItShowsThem) {
    struct Case {
        std::vector<uint16_t> keys;
        uint16_t chosen;
        const char* typed;
    };
    const Case cases[] = {
        {{'a', 'b', key::backspace, 'c', key::enter}, key::enter, "ac"},
        {{'x', key::esc}, key::esc, "x"},
    };
    for (const Case& c : cases) {
        Windowed(48, 4);
        for (uint16_t k : c.keys) memdev::queue_key(k);
        char buffer[41] = "";
        Dialog d;
        BuildPrompt(d, buffer);
        uint16_t chosen = 0;
        ASSERT_EQ(d.Run(&chosen), BoxResult::done);
        EXPECT_EQ(chosen, c.chosen);
        EXPECT_STREQ(buffer, c.typed);
        // Every frame it waited in showed the box on the window, with what was typed so far.
        const Frame* found = memdev::find_frame(" Select Paste File");
        ASSERT_NE(found, nullptr);
        const Frame shown = memdev::on_window(*found);
        const Frame* last = &shown;
        EXPECT_EQ(last->text(0, 0, 18), " Select Paste File");
        EXPECT_EQ(last->text(1, 0, 7 + static_cast<int>(std::strlen(c.typed))),
                  " File: " + std::string(c.typed));
        EXPECT_EQ(last->cursor_row, 1);
        EXPECT_EQ(last->text(3, 0, 16), cells("   Esc  ~ Cancel"));
    }
}

} // namespace
