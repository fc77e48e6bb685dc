#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/keyboard.h"
#include "dialog/dialog.h"
#include "support/memory_device.h"

namespace {

using memdev::Frame;

// Pictures: '~' is the lower half block (220), '^' the upper half block (223). Attribute
// letters: '.' the painted background, B body, 0 black shadow, T title, K key label,
// S key-cap shadow, X button text, F field.
constexpr uint8_t paint_attr = 0x11;

uint8_t picture_char(char c) {
    if (c == '~') return 220;
    if (c == '^') return 223;
    return static_cast<uint8_t>(c);
}

uint8_t picture_attr(char c) {
    switch (c) {
    case 'B':
        return 0x4F;
    case '0':
        return 0x00;
    case 'T':
        return 0x74;
    case 'K':
        return 0x5F;
    case 'S':
        return 0x40;
    case 'X':
        return 0x47;
    case 'F':
        return 0x0E;
    default:
        return paint_attr;
    }
}

// Compares a run of cells on one row, characters and attributes, cell by cell.
void expect_cells(const Frame& f, int row, int col, const std::string& chars,
                  const std::string& attrs) {
    ASSERT_EQ(chars.size(), attrs.size());
    for (size_t i = 0; i < chars.size(); ++i) {
        int c = col + static_cast<int>(i);
        const Cell& cell = f.at(row, c);
        EXPECT_EQ(cell.ch, picture_char(chars[i])) << "char at row " << row << ", col " << c;
        EXPECT_EQ(cell.attr, picture_attr(attrs[i])) << "attr at row " << row << ", col " << c;
    }
}

void expect_picture(const Frame& f, const std::vector<std::string>& chars,
                    const std::vector<std::string>& attrs) {
    ASSERT_EQ(chars.size(), static_cast<size_t>(f.rows));
    ASSERT_EQ(attrs.size(), static_cast<size_t>(f.rows));
    for (int r = 0; r < f.rows; ++r) {
        ASSERT_EQ(chars[static_cast<size_t>(r)].size(), static_cast<size_t>(f.cols));
        expect_cells(f, r, 0, chars[static_cast<size_t>(r)], attrs[static_cast<size_t>(r)]);
    }
}

bool same_cells(const Frame& a, const Frame& b) {
    if (a.cells.size() != b.cells.size()) return false;
    for (size_t i = 0; i < a.cells.size(); ++i)
        if (a.cells[i].ch != b.cells[i].ch || a.cells[i].attr != b.cells[i].attr) return false;
    return true;
}

// Every cell different from its neighbours, so a misplaced restore shows.
void paint_pattern() {
    int cols = con_columns(), rows = con_rows();
    std::vector<Cell> cells(static_cast<size_t>(cols * rows));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            cells[static_cast<size_t>(r * cols + c)] =
                Cell{static_cast<uint8_t>(33 + (r * 7 + c) % 90), static_cast<uint8_t>(r * 16 + c)};
    con_put_cells(0, 0, static_cast<uint16_t>(cols), static_cast<uint16_t>(rows), cells.data());
}

struct Geometry {
    int32_t top = -1, left = -1;
    uint16_t width = 0, height = 0;
};

Geometry frame_of(const Dialog& d) {
    Geometry g;
    EXPECT_EQ(d.GetFrame(&g.top, &g.left, &g.width, &g.height), 0);
    return g;
}

class DialogTest : public ::testing::Test {
  protected:
    void Window(int cols, int rows) {
        memdev::reset(cols, rows);
        con_bind_output();
        con_fill_screen('.', paint_attr);
    }
    void SetUp() override { Window(80, 25); }
    void TearDown() override {
        EXPECT_EQ(memdev::starved(), 0);
        memdev::reset();
    }
};

TEST_F(DialogTest, EmptyBoxIsThreeByOneWithItsShadowDownAndRight) {
    Window(9, 5);
    Dialog d;
    ASSERT_EQ(d.Show(), 0);
    Geometry g = frame_of(d);
    EXPECT_EQ(g.width, 3);
    EXPECT_EQ(g.height, 1);
    Frame f = memdev::grid();
    expect_picture(f, {".........", ".........", "...   ...", ".....   .", "........."},
                   {".........", ".........", "...BBB...", ".....000.", "........."});
    EXPECT_EQ(f.cursor_size, 0) << "a box without a field hides the cursor";
    d.Hide();
}

TEST_F(DialogTest, TitleBarAndShadowCellByCell) {
    Window(10, 6);
    Dialog d;
    d.SetTitle("Ab");
    ASSERT_EQ(d.Show(), 0);
    expect_picture(
        memdev::grid(),
        {"..........", "..........", "... Ab ...", "...      .", ".....    .", ".........."},
        {"..........", "..........", "...TTTT...", "...BBBB00.", ".....0000.", ".........."});
    d.Hide();
}

struct MeasureCase {
    const char* name;
    std::function<void(Dialog&)> build;
    uint16_t width, height;
};

TEST_F(DialogTest, MeasuringRule) {
    const std::string spaces38(38, ' ');
    const MeasureCase cases[] = {
        {"nothing", [](Dialog&) {}, 3, 1},
        {"title only", [](Dialog& d) { d.SetTitle("Ab"); }, 4, 2},
        {"empty title", [](Dialog& d) { d.SetTitle(""); }, 2, 2},
        {"two lines",
         [](Dialog& d) {
             d.AddLine("abc");
             d.AddLine("hello");
         },
         7, 4},
        {"one button", [](Dialog& d) { d.AddButton(27, "Esc", "Cancel"); }, 15, 3},
        {"title widest",
         [](Dialog& d) {
             d.SetTitle("A long title here");
             d.AddLine("x");
         },
         19, 4},
        {"search box",
         [&spaces38](Dialog& d) {
             d.SetTitle("Search");
             d.AddLine("Search For:");
             for (int i = 0; i < 5; ++i) d.AddLine(spaces38.c_str());
             d.AddButton(13, "Enter", "Search as text");
             d.AddButton(0x3B00, " F1  ", "Search as hex bytes");
             d.AddButton(0x3C00, " F2  ", "Ignore case");
             d.AddButton(27, " Esc ", "Cancel");
         },
         40, 17},
        {"label and text cut",
         [](Dialog& d) { d.AddButton('A', "ABCDEFGHIJKL", std::string(45, 't').c_str()); }, 56, 3},
        {"explicit buttons counted alike",
         [](Dialog& d) {
             d.AddButtonAt('A', "A", "a", 5, 3);
             d.AddButtonAt('B', "B", "bb", -1, 2);
             d.AddButton('C', "C", "c");
         },
         9, 7},
    };
    for (const MeasureCase& c : cases) {
        SCOPED_TRACE(c.name);
        Dialog d;
        c.build(d);
        ASSERT_EQ(d.Show(), 0);
        Geometry g = frame_of(d);
        EXPECT_EQ(g.width, c.width);
        EXPECT_EQ(g.height, c.height);
        d.Hide();
    }
}

TEST_F(DialogTest, MeasuredOnceUntilReset) {
    Dialog d;
    d.AddLine("abc");
    d.Measure();
    d.AddLine("a much longer line");
    ASSERT_EQ(d.Show(), 0);
    EXPECT_EQ(frame_of(d).width, 5);
    EXPECT_EQ(frame_of(d).height, 3);
    d.Hide();
}

TEST_F(DialogTest, SearchBoxButtonsStandEveryOtherRowToTheLastShadowRow) {
    Dialog d;
    d.SetTitle("Search");
    d.AddLine("Search For:");
    for (int i = 0; i < 5; ++i) d.AddLine(std::string(38, ' ').c_str());
    const char* labels[] = {"Enter", " F1  ", " F2  ", " Esc "};
    const char* texts[] = {"Search as text", "Search as hex bytes", "Ignore case", "Cancel"};
    const uint16_t keys[] = {13, 0x3B00, 0x3C00, 27};
    for (int i = 0; i < 4; ++i) d.AddButton(keys[i], labels[i], texts[i]);
    ASSERT_EQ(d.Show(), 0);
    Geometry g = frame_of(d);
    ASSERT_EQ(g.top, 4);
    ASSERT_EQ(g.left, 20);
    Frame f = memdev::grid();
    int t = g.top, l = g.left;
    expect_cells(f, t, l, " Search" + std::string(33, ' ') + "..", std::string(40, 'T') + "..");
    expect_cells(f, t + 1, l, std::string(42, ' '), std::string(40, 'B') + "00");
    expect_cells(f, t + 2, l, " Search For:", std::string(12, 'B'));
    expect_cells(f, t + 8, l, std::string(40, ' '), std::string(40, 'B'));
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(labels[i]);
        int row = t + 9 + 2 * i;
        std::string text = texts[i];
        expect_cells(f, row, l, std::string(" ") + " " + labels[i] + " ~ " + text,
                     "BKKKKKKKSB" + std::string(text.size(), 'X'));
        expect_cells(f, row, l + 10 + static_cast<int>(text.size()),
                     std::string(30 - text.size(), ' ') + "  ",
                     std::string(30 - text.size(), 'B') + "00");
        expect_cells(f, row + 1, l, "  ^^^^^^^ ", "BBSSSSSSSB");
    }
    expect_cells(f, t + 17, l, ".." + std::string(40, ' ') + ".",
                 ".." + std::string(40, '0') + ".");
    d.Hide();
}

TEST_F(DialogTest, LabelCutAtTenAndTextAtForty) {
    Dialog d;
    std::string text45;
    for (int i = 0; i < 45; ++i) text45 += static_cast<char>('a' + i % 26);
    d.AddButton('A', "ABCDEFGHIJKL", text45.c_str());
    ASSERT_EQ(d.Show(), 0);
    Geometry g = frame_of(d);
    Frame f = memdev::grid();
    expect_cells(f, g.top + 1, g.left, "  ABCDEFGHIJ ~ " + text45.substr(0, 40) + " ",
                 "B" + std::string(12, 'K') + "SB" + std::string(40, 'X') + "B");
    expect_cells(f, g.top + 2, g.left, "  " + std::string(12, '^') + " ",
                 "BB" + std::string(12, 'S') + "B");
    d.Hide();
}

TEST_F(DialogTest, ExplicitRowsAdvanceTheAutomaticCounter) {
    Dialog d;
    d.SetTitle("T");
    d.SetSize(24, 9);
    d.AddButtonAt('A', "A", "a", 2, 12);
    d.AddButtonAt('B', "B", "b", 4, -1);
    d.AddButton('C', "C", "c");
    ASSERT_EQ(d.Show(), 0);
    Geometry g = frame_of(d);
    ASSERT_EQ(g.top, 8);
    ASSERT_EQ(g.left, 28);
    Frame f = memdev::grid();
    int t = g.top, l = g.left;
    expect_cells(f, t + 2, l, std::string(13, ' ') + " A ~ a ", std::string(13, 'B') + "KKKSBXB");
    expect_cells(f, t + 3, l + 13, " ^^^ ", "BSSSB");
    expect_cells(f, t + 4, l, "  B ~ b ", "BKKKSBXB");
    expect_cells(f, t + 5, l, "  ^^^ ", "BBSSSB");
    expect_cells(f, t + 6, l, "  C ~ c ", "BKKKSBXB");
    expect_cells(f, t + 7, l, "  ^^^ ", "BBSSSB");
    d.Hide();
}

TEST_F(DialogTest, PaddedLineShowsZeroBytesAsSpaces) {
    Window(12, 5);
    Dialog d;
    const uint8_t bytes[] = {0x41, 0x00, 0x42};
    ASSERT_EQ(d.AddPaddedLine(bytes, 3), 0);
    ASSERT_EQ(d.Show(), 0);
    Geometry g = frame_of(d);
    EXPECT_EQ(g.width, 5);
    EXPECT_EQ(g.height, 3);
    expect_cells(memdev::grid(), g.top + 1, g.left, " A B   ", "BBBBB00");
    d.Hide();
}

struct CentreCase {
    int cols, rows;
    uint16_t width, height;
    int32_t top, left;
};

TEST_F(DialogTest, CentringPutsTheOddCellRightAndBelow) {
    const CentreCase cases[] = {
        {80, 25, 40, 17, 4, 20}, {80, 25, 41, 16, 4, 19}, {81, 26, 40, 17, 4, 20},
        {11, 8, 4, 3, 2, 3},     {10, 7, 3, 1, 3, 3},
    };
    for (const CentreCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.cols) + "x" + std::to_string(c.rows) + " box " +
                     std::to_string(c.width) + "x" + std::to_string(c.height));
        Window(c.cols, c.rows);
        Dialog d;
        d.SetSize(c.width, c.height);
        ASSERT_EQ(d.Show(), 0);
        Geometry g = frame_of(d);
        EXPECT_EQ(g.top, c.top);
        EXPECT_EQ(g.left, c.left);
        d.Hide();
    }
}

TEST_F(DialogTest, ShowTwiceDrawsOnceAndHideRestoresWhatWasThereFirst) {
    paint_pattern();
    Frame before = memdev::grid();
    Dialog d;
    d.SetTitle("Twice");
    d.AddLine("line");
    ASSERT_EQ(d.Show(), 0);
    Geometry g = frame_of(d);
    con_write_char(static_cast<uint16_t>(g.top + 1), static_cast<uint16_t>(g.left + 1), 'Z');
    EXPECT_EQ(d.Show(), 0);
    EXPECT_EQ(memdev::grid().at(g.top + 1, g.left + 1).ch, 'Z') << "the second show drew again";
    d.Hide();
    EXPECT_TRUE(same_cells(memdev::grid(), before));
    EXPECT_EQ(d.GetFrame(nullptr, nullptr, nullptr, nullptr), -1);
}

TEST_F(DialogTest, HideRestoresEveryCellAndLeavesTheCursorAlone) {
    paint_pattern();
    Frame before = memdev::grid();
    char buffer[9] = "abc";
    Dialog d;
    d.SetTitle("Everything");
    d.AddLine("A line of text");
    d.AddButton(13, "Enter", "OK");
    d.AddButtonAt(27, "Esc", "Cancel", -1, 2);
    d.SetField(2, 1, 8, buffer, nullptr);
    ASSERT_EQ(d.Show(), 0);
    Frame shown = memdev::grid();
    EXPECT_FALSE(same_cells(shown, before));
    d.Hide();
    Frame after = memdev::grid();
    EXPECT_TRUE(same_cells(after, before));
    EXPECT_EQ(after.cursor_row, shown.cursor_row);
    EXPECT_EQ(after.cursor_col, shown.cursor_col);
    EXPECT_EQ(after.cursor_size, 25);
    d.Hide();
    EXPECT_TRUE(same_cells(memdev::grid(), before)) << "hiding a hidden box changes nothing";
}

TEST_F(DialogTest, ResetRefusedWhileShownKeepsContent) {
    Dialog d;
    d.SetTitle("Keep");
    d.AddLine("first line");
    d.AddButton(13, "Enter", "OK");
    ASSERT_EQ(d.Show(), 0);
    Frame first = memdev::grid();
    EXPECT_EQ(d.Reset(), -1);
    d.Hide();
    ASSERT_EQ(d.Show(), 0);
    EXPECT_TRUE(same_cells(memdev::grid(), first));
    d.Hide();

    EXPECT_EQ(d.Reset(), 0);
    ASSERT_EQ(d.Show(), 0);
    Geometry g = frame_of(d);
    EXPECT_EQ(g.width, 6) << "the title stays, the rest goes and the box is measured again";
    EXPECT_EQ(g.height, 2);
    d.Hide();
}

TEST_F(DialogTest, FieldIsDrawnWithTheCursorAfterItsText) {
    Window(20, 8);
    char buffer[7] = "ab";
    Dialog d;
    d.AddLine("N:        ");
    d.SetField(1, 3, 6, buffer, nullptr);
    ASSERT_EQ(d.Show(), 0);
    Geometry g = frame_of(d);
    Frame f = memdev::grid();
    expect_cells(f, g.top + 1, g.left, " N:ab     ", "BBBFFFFFFB");
    EXPECT_EQ(f.cursor_row, g.top + 1);
    EXPECT_EQ(f.cursor_col, g.left + 5);
    EXPECT_EQ(f.cursor_size, 25);
    d.Hide();
}

// The input loop.

uint16_t run(Dialog& d) {
    uint16_t key = 0;
    EXPECT_EQ(d.Run(&key), 0);
    EXPECT_EQ(memdev::pending(), 0u) << "keys left unread";
    return key;
}

void yes_no(Dialog& d) {
    d.AddButton('Y', " Y ", "Yes");
    d.AddButton('N', " N ", "No");
    d.AddKeyAlias(key::enter, 'Y');
    d.AddKeyAlias(key::esc, 'N');
}

struct RunCase {
    const char* name;
    std::function<void(Dialog&)> build;
    std::vector<uint16_t> keys;
    uint16_t expected;
};

TEST_F(DialogTest, RunReportsTheChosenCode) {
    const RunCase cases[] = {
        {"y as typed", yes_no, {'y'}, 0x79},
        {"Y as typed", yes_no, {'Y'}, 0x59},
        {"Enter alias", yes_no, {key::enter}, 0x59},
        {"Esc alias", yes_no, {key::esc}, 0x4E},
        {"others ignored", yes_no, {'x', key::f1, 0x3100, 0xFFD9, 'n'}, 0x6E},
        {"F1 exactly",
         [](Dialog& d) { d.AddButton(key::f1, "F1", "Help"); },
         {0x3B, key::f2, key::f1},
         key::f1},
        {"Enter exactly",
         [](Dialog& d) { d.AddButton(key::enter, "Enter", "OK"); },
         {key::ctrl_j, 'M', key::enter},
         key::enter},
        {"scan-code keys never match a letter",
         [](Dialog& d) { d.AddButton('S', "S", "Save"); },
         {key::del, key::alt_s, 's'},
         's'},
        {"lower-case button key", [](Dialog& d) { d.AddButton('a', "A", "All"); }, {'A'}, 'A'},
        {"[ exactly", [](Dialog& d) { d.AddButton('[', "[", "x"); }, {'{', '['}, '['},
        {"` exactly", [](Dialog& d) { d.AddButton('`', "`", "x"); }, {'@', '`'}, '`'},
        {"^ exactly", [](Dialog& d) { d.AddButton('^', "^", "x"); }, {'~', '^'}, '^'},
        {"alias beats button",
         [](Dialog& d) {
             d.AddButton(key::enter, "Enter", "OK");
             d.AddKeyAlias(key::enter, 'X');
         },
         {key::enter},
         'X'},
        {"later alias wins",
         [](Dialog& d) {
             d.AddButton(key::esc, "Esc", "Cancel");
             d.AddKeyAlias(key::enter, 1);
             d.AddKeyAlias(key::enter, 2);
         },
         {key::enter},
         2},
        {"letter alias takes either case",
         [](Dialog& d) {
             d.AddButton('Y', "Y", "Yes");
             d.AddKeyAlias('y', 0x1234);
         },
         {'Y'},
         0x1234},
        {"alias with result 0 does not end the run",
         [](Dialog& d) {
             d.AddButton(key::enter, "Enter", "OK");
             d.AddKeyAlias(key::esc, 0);
         },
         {key::esc, key::enter},
         key::enter},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        Dialog d;
        c.build(d);
        for (uint16_t k : c.keys) memdev::queue_key(k);
        EXPECT_EQ(run(d), c.expected);
    }
}

TEST_F(DialogTest, RunHidesTheBoxAndPutsTheCursorBack) {
    paint_pattern();
    con_set_cursor(3, 7);
    con_cursor_shape(50);
    Frame before = memdev::grid();
    Dialog d;
    yes_no(d);
    memdev::queue_key('n');
    EXPECT_EQ(run(d), 'n');
    ASSERT_FALSE(memdev::frames().empty());
    EXPECT_FALSE(same_cells(memdev::frames().back(), before)) << "the box was on the screen";
    Frame after = memdev::grid();
    EXPECT_TRUE(same_cells(after, before));
    EXPECT_EQ(after.cursor_row, 3);
    EXPECT_EQ(after.cursor_col, 7);
    EXPECT_EQ(after.cursor_size, 0) << "the shape stays as the box left it";
    EXPECT_FALSE(d.IsShown());
}

// A 20x6 box in a 40x12 window: top 3, left 10. The field is on box row 1 from box
// column 3, right after the line's "N:", so a stray write before the field shows.
class DialogFieldTest : public DialogTest {
  protected:
    static constexpr int field_screen_row = 4;
    static constexpr int field_screen_col = 13;

    void SetUp() override { Window(40, 12); }

    void Build(uint8_t field_width, const uint16_t* keys) {
        d.AddLine("N:");
        d.SetSize(20, 6);
        d.SetField(1, 3, field_width, buffer, keys);
        d.AddButtonAt(key::enter, "Enter", "OK", 3, -1);
        d.AddKeyAlias(key::esc, key::esc);
    }

    // The field as the user saw it while waiting for the last key of the script.
    void ExpectLastFrame(const std::string& text, int width) {
        ASSERT_FALSE(memdev::frames().empty());
        const Frame& f = memdev::frames().back();
        std::string cells = text + std::string(static_cast<size_t>(width) - text.size(), ' ');
        expect_cells(f, field_screen_row, field_screen_col - 2, "N:" + cells,
                     "BB" + std::string(static_cast<size_t>(width), 'F'));
        EXPECT_EQ(f.cursor_row, field_screen_row);
        EXPECT_EQ(f.cursor_col, field_screen_col + static_cast<int>(text.size()));
        EXPECT_EQ(f.cursor_size, 25);
    }

    Dialog d;
    char buffer[16] = {};
};

TEST_F(DialogFieldTest, WidthTenWithoutListFillsThenBackspaceBlanksTheTenthCell) {
    con_set_cursor(1, 1);
    Build(10, nullptr);
    memdev::queue_text("abcdefghijk");
    memdev::queue_keys({key::backspace, key::enter});
    EXPECT_EQ(run(d), key::enter);
    EXPECT_STREQ(buffer, "abcdefghi");
    const Frame* full = memdev::find_frame("N:abcdefghij");
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->cursor_col, field_screen_col + 10);
    ExpectLastFrame("abcdefghi", 10);
    EXPECT_EQ(con_cursor_row(), 1);
    EXPECT_EQ(con_cursor_column(), 1);
}

TEST_F(DialogFieldTest, GotoKeyListTakesOnlyListedKeysButAlwaysDeletes) {
    static const uint16_t goto_keys[] = {'0', '1', '2', '3', '4', '5', '6', '7', '8',
                                         '9', 'a', 'b', 'c', 'd', 'e', 'f', 'h', '%',
                                         'A', 'B', 'C', 'D', 'E', 'F', 'H', 0};
    std::strcpy(buffer, "7");
    Build(10, goto_keys);
    memdev::queue_text("1GF2g");
    memdev::queue_keys({key::backspace, key::left, key::enter});
    EXPECT_EQ(run(d), key::enter);
    EXPECT_STREQ(buffer, "71");
    ASSERT_NE(memdev::find_frame("N:71F2"), nullptr);
    ExpectLastFrame("71", 10);
}

TEST_F(DialogFieldTest, DeletingOnAnEmptyFieldChangesNothing) {
    Build(10, nullptr);
    memdev::queue_keys({key::backspace, key::left, key::enter});
    EXPECT_EQ(run(d), key::enter);
    EXPECT_STREQ(buffer, "");
    ExpectLastFrame("", 10);
}

TEST_F(DialogFieldTest, HighCharactersAndScanCodesAreNeverAppended) {
    Build(10, nullptr);
    memdev::queue_keys({0xFF80, 0xFFE9, 0xFFFF, key::f1, key::ins, 'a', key::enter});
    EXPECT_EQ(run(d), key::enter);
    EXPECT_STREQ(buffer, "a");
}

TEST_F(DialogFieldTest, KeysTakenByButtonsOrAliasesNeverReachTheField) {
    std::strcpy(buffer, "ab");
    Build(10, nullptr);
    d.AddButton('y', "Y", "Yes");
    d.AddKeyAlias('q', 0);
    memdev::queue_text("qY");
    EXPECT_EQ(run(d), 'Y');
    EXPECT_STREQ(buffer, "abq") << "an alias with result 0 hands its key on to the field";

    memdev::queue_key(key::esc);
    EXPECT_EQ(run(d), key::esc);
    EXPECT_STREQ(buffer, "abq");
}

// A box larger than the window keeps its top-left corner on the screen, is cut at the
// window's edges, never wraps text onto the next row and restores exactly what it covered.
struct OversizeCase {
    int cols, rows;
    int32_t top, left;
};

TEST_F(DialogTest, OversizedBoxIsClippedToTheWindow) {
    const OversizeCase cases[] = {{40, 6, 0, 4}, {20, 20, 5, 0}, {20, 6, 0, 0}};
    for (const OversizeCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.cols) + "x" + std::to_string(c.rows));
        Window(c.cols, c.rows);
        paint_pattern();
        Frame before = memdev::grid();
        char buffer[11] = "field";
        Dialog d;
        d.SetTitle("Oversized");
        d.AddLine(std::string(30, 'x').c_str());
        d.AddButton(13, "Enter", "OK");
        d.AddButton(27, "Esc", "Cancel");
        d.AddButton('x', "X", std::string(25, 'e').c_str());
        d.SetField(1, 20, 10, buffer, nullptr);
        ASSERT_EQ(d.Show(), 0);
        Geometry g = frame_of(d);
        EXPECT_EQ(g.width, 32);
        EXPECT_EQ(g.height, 10);
        EXPECT_EQ(g.top, c.top);
        EXPECT_EQ(g.left, c.left);
        Frame f = memdev::grid();
        int right = std::min(c.cols, c.left + 32);
        for (int r = 0; r < c.rows; ++r)
            for (int col = 0; col < c.cols; ++col)
                if (r < c.top || r > c.top + 10 || col < c.left || col >= c.left + 34) {
                    EXPECT_EQ(f.at(r, col).ch, before.at(r, col).ch) << r << "," << col;
                    EXPECT_EQ(f.at(r, col).attr, before.at(r, col).attr) << r << "," << col;
                }
        expect_cells(f, c.top, c.left, std::string(" Oversized").substr(0, right - c.left),
                     std::string(10, 'T').substr(0, static_cast<size_t>(right - c.left)));
        size_t line = static_cast<size_t>(std::min(30, right - c.left - 1));
        expect_cells(f, c.top + 2, c.left + 1, std::string(line, 'x'), std::string(line, 'B'));
        expect_cells(f, c.top + 3, c.left, std::string(static_cast<size_t>(right - c.left), ' '),
                     std::string(static_cast<size_t>(right - c.left), 'B'));
        EXPECT_GE(f.cursor_row, 0);
        EXPECT_LT(f.cursor_row, c.rows);
        EXPECT_GE(f.cursor_col, 0);
        EXPECT_LT(f.cursor_col, c.cols);
        d.Hide();
        EXPECT_TRUE(same_cells(memdev::grid(), before));
    }
}

TEST_F(DialogTest, TitleInABoxSizedTooNarrowStaysInsideIt) {
    Window(10, 6);
    Dialog d;
    d.SetTitle("Hello");
    d.SetSize(1, 2);
    ASSERT_EQ(d.Show(), 0);
    expect_picture(
        memdev::grid(),
        {"..........", "..........", ".... .....", "....   ...", "...... ...", ".........."},
        {"..........", "..........", "....T.....", "....B00...", ".....00...", ".........."});
    d.Hide();
}

} // namespace
