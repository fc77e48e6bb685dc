#include "support/editor_fixture.h"

#include <algorithm>

#include "config/attributes.h"
#include "console/keyboard.h"

namespace {

class Window : public EditorTest {
  protected:
    // A change at 1230 (now 0xab), a block over 1231..1234 and the cursor on 1234.
    void Prepare() {
        ed->GotoOffset(1230);
        Keys({'a', 'b'});
        for (int i = 0; i < 3; ++i) Press(key::right, control_flag::shift);
    }
};

constexpr uint8_t change_hex = 0x9E, block_hex = 0x71, cursor_hex = 0x4F;

std::string hex(uint8_t b) {
    static const char digits[] = "0123456789abcdef";
    return std::string{digits[b >> 4], digits[b & 0x0F]};
}

TEST_F(Window, ThePageFollowsTheWindowKeepingCursorBlockAndChanges) {
    const std::vector<uint8_t> bytes = pattern_bytes(5000);
    ASSERT_EQ(Open(bytes), 0);
    Prepare();
    ASSERT_EQ(ed->CursorOffset(), 1234u);
    ASSERT_TRUE(ed->view.Marking());
    const int row_before = ed->view.CursorRow();

    struct Size {
        int cols, rows;
    };
    for (Size s :
         {Size{120, 40}, Size{45, 15}, Size{80, 25}, Size{200, 60}, Size{50, 20}, Size{30, 3}}) {
        SCOPED_TRACE(testing::Message() << s.cols << "x" << s.rows);
        memdev::resize_window(s.cols, s.rows);
        ASSERT_TRUE(ed->FollowWindow());
        ed->Render();
        const int cols = std::max(s.cols, 50), rows = std::max(s.rows, 20);
        EXPECT_EQ(con_columns(), cols);
        EXPECT_EQ(con_rows(), rows);
        // Below the smallest grid the page is what the window shows of it.
        const int shown_cols = s.cols, shown_rows = s.rows;
        EXPECT_EQ(ed->view.BytesPerRow(), shown_cols / 4);
        EXPECT_EQ(ed->view.PageRows(), shown_rows - 1);
        EXPECT_EQ(ed->view.PageSize(), static_cast<uint32_t>((shown_cols / 4) * (shown_rows - 1)));
        EXPECT_EQ(ed->view.Top() % static_cast<file_offset>(ed->view.BytesPerRow()), 0u);
        EXPECT_EQ(ed->CursorOffset(), 1234u);
        // On a row the terminal shows: above the status bar on its last row.
        EXPECT_LT(ed->view.CursorRow(), shown_rows - 1);
        if (s.cols == 120) {
            EXPECT_EQ(ed->view.CursorRow(), row_before);
        }

        memdev::Frame f = Screen();
        auto cell = [&](file_offset o) {
            const int pos = static_cast<int>(o - ed->view.Top());
            return f.at(pos / ed->view.BytesPerRow(), 3 * (pos % ed->view.BytesPerRow()));
        };
        EXPECT_EQ(f.text(ed->view.CursorRow(), 3 * ed->view.CursorCol(), 2), hex(bytes[1234]));
        EXPECT_EQ(cell(1234).attr, cursor_hex);
        EXPECT_EQ(cell(1232).attr, block_hex);
        if (1230 >= ed->view.Top()) {
            EXPECT_EQ(cell(1230).attr, change_hex);
            EXPECT_EQ(f.text(static_cast<int>(1230 - ed->view.Top()) / ed->view.BytesPerRow(),
                             3 * (static_cast<int>(1230 - ed->view.Top()) % ed->view.BytesPerRow()),
                             2),
                      "ab");
        }
        // On the grid's last row, which the device shows on the window's last row.
        EXPECT_EQ(Status(), " 24%      1234      4d2hB H*");
        // Narrower than the fields and the hint, the fields win.
        if (shown_cols >= 35) {
            EXPECT_EQ(f.text(rows - 1, shown_cols - 7, 7), "F1=Help");
        }
        EXPECT_EQ(ed->saved_cols, s.cols);
        EXPECT_EQ(ed->saved_rows, s.rows);
    }
    // The block and the change are those made before: the mark goes on from the cursor.
    EXPECT_EQ(ed->view.BlockStart(), 1231u);
    EXPECT_EQ(ed->view.BlockEnd(), 1234u);
    EXPECT_EQ(ed->Doc().ChangeCount(), 1);
    Keys({key::alt_s});
    std::vector<uint8_t> saved = bytes;
    saved[1230] = 0xab;
    EXPECT_EQ(Disk(), saved);
}

TEST_F(Window, AWindowOfTheSameSizeChangesNothing) {
    ASSERT_EQ(Open(pattern_bytes(2000)), 0);
    EXPECT_FALSE(ed->FollowWindow());
    ed->GotoOffset(700);
    const file_offset top = ed->view.Top();
    memdev::resize_window(80, 25);
    ed->FollowWindow();
    EXPECT_EQ(ed->view.Top(), top);
    EXPECT_EQ(ed->view.BytesPerRow(), 20);
    EXPECT_EQ(ed->CursorOffset(), 700u);
}

TEST_F(Window, ABoxOpenAtTheResizeKeepsItsLayoutTheNewOneFollowsWhenItCloses) {
    ASSERT_EQ(Open(pattern_bytes(3000)), 0);
    ed->GotoOffset(1000);
    memdev::queue_resize(100, 30);
    memdev::queue_key(key::esc);
    Press(key::f2); // Goto: its box reads the resize and the Esc
    EXPECT_EQ(ed->view.BytesPerRow(), 20);
    ASSERT_NE(memdev::find_frame("Location:"), nullptr);
    EXPECT_EQ(memdev::find_frame("Location:")->cols, 80);
    // The main loop's next turn lays the page out for the new window, then takes the key.
    memdev::queue_key(key::right);
    EXPECT_EQ(ed->Turn(), DispatchResult::go_on);
    EXPECT_EQ(ed->view.BytesPerRow(), 25);
    EXPECT_EQ(ed->view.PageRows(), 29);
    EXPECT_EQ(ed->CursorOffset(), 1001u);
    EXPECT_EQ(con_columns(), 100);
    ASSERT_FALSE(memdev::frames().empty());
    EXPECT_EQ(memdev::frames().back().cols, 100) << "the frame before the key has the new layout";
}

TEST_F(Window, TheEndPositionAndTheAsciiPaneSurvive) {
    ASSERT_EQ(Open(pattern_bytes(999)), 0);
    Keys({key::ctrl_page_down, key::tab});
    ASSERT_EQ(ed->CursorOffset(), 999u);
    memdev::resize_window(132, 43);
    ASSERT_TRUE(ed->FollowWindow());
    ed->Render();
    EXPECT_EQ(ed->CursorOffset(), 999u);
    EXPECT_EQ(ed->view.pane(), Pane::ascii);
    EXPECT_EQ(Status(), "100%       999      3e7h  A ");
    Press(key::left);
    EXPECT_EQ(ed->CursorOffset(), 998u);
}

} // namespace

namespace {

// A byte half typed when the window changes size is finished by the next digit, at every
// kind of resize: the same grid, a new layout, one that moves the page.
TEST_F(Window, AHalfTypedByteSurvivesAResize) {
    struct Case {
        int cols, rows;
    };
    for (Case c : {Case{80, 25}, Case{120, 40}, Case{50, 20}, Case{30, 3}}) {
        SCOPED_TRACE(testing::Message() << c.cols << "x" << c.rows);
        ASSERT_EQ(Open(std::vector<uint8_t>(3000, 0)), 0);
        ed->GotoOffset(1500);
        Press('4');
        memdev::resize_window(c.cols, c.rows);
        ed->FollowWindow();
        ed->Render();
        Press('1');
        EXPECT_EQ(ed->Doc().FindChange(1500)->new_byte, 0x41);
        EXPECT_EQ(ed->CursorOffset(), 1501u) << "the second digit ends the byte";
        ed->RestoreConsole();
        ed.reset();
    }
}

} // namespace
