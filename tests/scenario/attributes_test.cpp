/*
 * Checks the colour setup: the attribute box opened by F5, the chooser it opens for one attribute,
 * and the question whether to store the result. Colours live in one shared attribute block that
 * the editor, the box and StoreConfig all use, so the tests compare that block, the screen and the
 * written file with each other. Most tests run through the editor with every key queued before F5
 * is pressed; the Chooser tests call ChooseAttribute directly on a dotted screen. An attribute
 * byte holds the background b in its high four bits and the foreground f in its low four.
 */
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config/attributes.h"
#include "config/config.h"
#include "console/keyboard.h"
#include "support/editor_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Keys that take the chooser from Status Bar's default 0x70 (b 7, f 0) to 0x1F.
const std::initializer_list<uint16_t> to_0x1f = {
    key::down,  key::down,  key::right, key::right, key::right, key::right,
    key::right, key::right, key::right, key::right, key::right, key::right,
    key::right, key::right, key::right, key::right, key::right, key::enter};

// Shared by the box tests and, through StoreConfig, by the tests of the save question.
class Attributes : public EditorTest {
  protected:
    void OpenPage() { ASSERT_EQ(Open(pattern_bytes(1000)), 0); }
    // F9 opens the chooser for the status bar, the list ends with the Enter that accepts, and Esc
    // then closes the attribute box. All of it must be queued before F5, which returns only when
    // the box is closed.
    void SetStatusBarTo0x1F() {
        memdev::queue_key(key::f9);
        memdev::queue_keys(to_0x1f);
        memdev::queue_key(key::esc);
        Press(key::f5);
    }
    void UseConfigFile() {
        // The path is kept in a member, so the pointer handed over stays good for the whole test.
        // Assign the string before taking c_str(), as a later assignment may move its text.
        config_file = dir->file("nibla32.cfg");
        ed->SetConfigPath(config_file.c_str());
    }
    std::string config_file;
};

TEST_F(Attributes, EscAtOnceChangesNothing) {
    OpenPage();
    // A copy, so that it still holds the old picture when the screen is redrawn.
    memdev::Frame before = Screen();
    Answer({key::esc});
    Press(key::f5);
    EXPECT_NE(memdev::find_frame("Nibla/32 Attribute Config"), nullptr);
    EXPECT_FALSE(ed->ColoursChanged());
    memdev::Frame after = Screen();
    // A cell is compared as two bytes, character and attribute, so a colour left behind fails as
    // surely as wrong text.
    EXPECT_EQ(std::memcmp(before.cells.data(), after.cells.data(), before.cells.size() * 2), 0);
    EXPECT_EQ(after.cursor_row, before.cursor_row);
    EXPECT_EQ(after.cursor_col, before.cursor_col);
}

TEST_F(Attributes, AcceptedStatusBarColourShowsAtOnceAndSetsTheFlag) {
    OpenPage();
    SetStatusBarTo0x1F();
    EXPECT_EQ(attribute_block()[attr::status_bar], 0x1F);
    EXPECT_TRUE(ed->ColoursChanged());

    // The attribute box, back after the chooser, already shows the new colour.
    const memdev::Frame* box = memdev::find_frame("Nibla/32 Attribute Config");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->at(24, 0).attr, 0x1F);
    // The box paints its own sample status row, with 123 shown again as 7b hex, and not that of
    // the open file.
    EXPECT_EQ(box->text(24, 0, 36), "  1%       123       7bh *Sample.dat");

    // The editor comes back with its own status row in the new colour.
    memdev::Frame f = Screen();
    EXPECT_EQ(f.text(24, 28, 8), "data.bin");
    EXPECT_EQ(f.text(24, 73, 7), "F1=Help");
    // The whole row is checked, so a colour applied only under the text would fail.
    for (int c = 0; c < 80; ++c) EXPECT_EQ(f.at(24, c).attr, 0x1F) << c;
    EXPECT_EQ(f.at(0, 0).attr, 0x4F) << "cursor highlight is back";
    EXPECT_EQ(f.at(1, 0).attr, 0x17);
    EXPECT_EQ(f.text(0, 0, 6), "00 07 ");
    EXPECT_EQ(Status(), "  0%         0        0h  H ");
}

TEST_F(Attributes, NewPageColoursAreUsedAfterTheBox) {
    OpenPage();
    // Normal Hex 0x17 (b 1, f 7) one step up to 0x07.
    Answer({key::f1, key::up, key::enter, key::esc});
    Press(key::f5);
    EXPECT_EQ(attribute_block()[attr::normal_hex], 0x07);
    memdev::Frame f = Screen();
    EXPECT_EQ(f.at(0, 3).attr, 0x07);
    // Column 59 is the last of the hex pane (20 bytes of 3 columns), and row 23 the last above the
    // status row. With (0, 3) it covers both ends of the page.
    EXPECT_EQ(f.at(23, 59).attr, 0x07);
    EXPECT_EQ(f.at(0, 0).attr, 0x4F);
    // Moving the cursor off offset 0 makes the editor put back the colour below the highlight. A
    // stale 0x17 would appear here even if the page had been repainted correctly.
    EXPECT_EQ(Press(key::right), 0);
    EXPECT_EQ(Screen().at(0, 0).attr, 0x07) << "the image holds the new colour";
}

// The flag follows the colours themselves, not the fact that the chooser was used: two accepted
// choices that end at the starting value leave it clear.
TEST_F(Attributes, ChangingAColourAndBackLeavesTheFlag) {
    OpenPage();
    memdev::queue_key(key::f9);
    memdev::queue_keys(to_0x1f);
    memdev::queue_key(key::f9);
    // From 0x1F (b 1, f 15) back to 0x70 (b 7, f 0).
    memdev::queue_keys({key::up, key::up});
    // 15 steps left take f from 15 to 0 without crossing into the other block; the two Ups before
    // it went from b 1 over 0 round to 7.
    for (int i = 0; i < 15; ++i) memdev::queue_key(key::left);
    memdev::queue_keys({key::enter, key::esc});
    Press(key::f5);
    EXPECT_EQ(attribute_block()[attr::status_bar], 0x70);
    EXPECT_FALSE(ed->ColoursChanged());
}

TEST_F(Attributes, OnlyFunctionKeysAndEscActInTheBox) {
    OpenPage();
    const uint16_t shift_f1 = 0x5400;
    Answer({key::enter, 'x', key::f10, key::up, shift_f1, key::alt_s, key::esc});
    Press(key::f5);
    // The keys before Esc were read and dropped, not left for the editor.
    EXPECT_EQ(memdev::pending(), 0u);
    // Every captured frame is searched, because a chooser that opened and closed again would leave
    // no trace on the final screen.
    for (const memdev::Frame& f : memdev::frames()) EXPECT_FALSE(f.contains("Choose")) << "chooser";
    EXPECT_FALSE(ed->ColoursChanged());
}

TEST_F(Attributes, EachFunctionKeyChoosesItsAttribute) {
    OpenPage();
    // Taken once before the loop, as the reference that each turn changes in a single byte.
    const Bytes defaults(attribute_block(), attribute_block() + attr::block_size);
    // Up moves each default one background back within its block.
    const uint8_t after_up[9] = {0x07, 0x87, 0x8E, 0x0E, 0x3F, 0xBF, 0x61, 0x69, 0x60};
    for (int i = 0; i < 9; ++i) {
        // Without the reset the choices of earlier turns would add up, and without clearing the
        // frames a chooser from an earlier turn could be found.
        reset_attribute_block();
        memdev::clear_frames();
        // Codes of neighbouring function keys differ by 0x100, so i = 8 gives F9.
        Answer({static_cast<uint16_t>(key::f1 + i * 0x100), key::up, key::enter, key::esc});
        Press(key::f5);
        std::string name = attribute_name(attr::normal_hex + i);
        EXPECT_NE(memdev::find_frame("Choose " + name + " Attribute"), nullptr) << name;
        Bytes expected = defaults;
        expected[static_cast<size_t>(attr::normal_hex + i)] = after_up[i];
        // Comparing the whole block shows that the key changed its own attribute and left the
        // others alone.
        EXPECT_EQ(Bytes(attribute_block(), attribute_block() + attr::block_size), expected) << name;
    }
}

// Each key cap of the attribute box stands beside the name of the attribute it chooses.
TEST_F(Attributes, TheBoxNamesTheAttributeOfEachKey) {
    OpenPage();
    Answer({key::esc});
    Press(key::f5);
    const memdev::Frame* f = memdev::find_frame("Nibla/32 Attribute Config");
    ASSERT_NE(f, nullptr);
    struct Button {
        std::string label, text;
    };
    const char* const labels[] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9"};
    std::vector<Button> buttons;
    for (int i = 0; i < 9; ++i)
        buttons.push_back({labels[i], attribute_name(attr::normal_hex + i)});
    buttons.push_back({"Esc", "Finished"});
    for (const Button& b : buttons) {
        SCOPED_TRACE(b.text);
        int row = -1;
        size_t col = std::string::npos;
        // Stops at the first row that holds the name; col keeps the place where it was found.
        for (int r = 0; r < f->rows && row < 0; ++r)
            if ((col = f->text(r).find(b.text)) != std::string::npos) row = r;
        ASSERT_GE(row, 0);
        const int text_col = static_cast<int>(col);
        // The key cap's text starts its own length plus 3 columns before the name: 5 columns for
        // F1, 6 for Esc.
        const int label_col = text_col - static_cast<int>(b.label.size()) - 3;
        EXPECT_EQ(f->text(row, label_col, static_cast<int>(b.label.size())), b.label);
        EXPECT_EQ(f->at(row, label_col).attr, 0x5F) << "key cap";
        EXPECT_EQ(f->at(row, text_col).attr, 0x47) << "button text";
    }
}

// One key given as the answer, and whether it should lead to a written file.
struct StoreCase {
    uint16_t answer;
    bool written;
};

class StoreConfig : public Attributes, public ::testing::WithParamInterface<StoreCase> {};

// The 'x' queued before each answer must be passed over. Were it taken as an answer, the cases
// that expect a file would fail.
TEST_P(StoreConfig, AsksAndWritesOnlyOnYes) {
    OpenPage();
    UseConfigFile();
    SetStatusBarTo0x1F();
    ASSERT_TRUE(ed->ColoursChanged());
    // Taken after the colour change, so it is the screen the question must leave behind whatever
    // the answer is.
    memdev::Frame before = Screen();
    memdev::clear_frames();
    Answer({'x', GetParam().answer});
    EXPECT_EQ(ed->StoreConfig(), GetParam().written ? 1 : 0);

    const memdev::Frame* box = memdev::find_frame("Nibla/32 Config");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->contains("Your configuration has changed."));
    EXPECT_TRUE(box->contains("Would you like to save these changes?"));
    EXPECT_EQ(box->at(0, 0).attr, 0x08) << "asked over a dimmed screen";
    EXPECT_EQ(box->at(24, 79).attr, 0x08);
    memdev::Frame after = Screen();
    EXPECT_EQ(std::memcmp(before.cells.data(), after.cells.data(), before.cells.size() * 2), 0);

    if (GetParam().written) {
        // The file is the attribute block byte for byte, with nothing before or after it. The
        // status bar byte is set by hand so that the new colour is demanded by value.
        Bytes expected(attribute_block(), attribute_block() + attr::block_size);
        expected[attr::status_bar] = 0x1F;
        EXPECT_EQ(read_file(config_file), expected);
    } else {
        EXPECT_FALSE(file_exists(config_file));
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, StoreConfig,
                         ::testing::Values(StoreCase{key::enter, true}, StoreCase{'y', true},
                                           StoreCase{'Y', true}, StoreCase{key::esc, false},
                                           StoreCase{'n', false}, StoreCase{'N', false}));

// No colour is changed here, yet StoreConfig is expected to ask.
TEST_F(Attributes, StoreConfigThatCannotWriteSaysSo) {
    OpenPage();
    // A folder cannot be made where a plain file stands.
    write_file(dir->file("plain"), {1});
    config_file = dir->file("plain/nibla32/nibla32.cfg");
    ed->SetConfigPath(config_file.c_str());
    memdev::Frame before = Screen();
    memdev::clear_frames();
    // 'Y' agrees to the save, 'x' must not close the error box, and Enter does.
    Answer({'Y', 'x', key::enter});
    EXPECT_EQ(ed->StoreConfig(), 0);
    const memdev::Frame* box = memdev::find_frame("Unable to write this file");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->contains("Nibla/32 Config"));
    // Only the last 20 characters, "/nibla32/nibla32.cfg", are looked for, so the length of the
    // temporary folder's path does not matter.
    EXPECT_TRUE(box->contains(config_file.substr(config_file.size() - 20)));
    EXPECT_TRUE(box->contains("OK"));
    EXPECT_EQ(box->at(0, 0).attr, 0x08) << "told over the dimmed screen";
    EXPECT_EQ(memdev::pending(), 0u) << "Enter closed it, other keys did not";
    EXPECT_FALSE(file_exists(config_file));
    memdev::Frame after = Screen();
    EXPECT_EQ(std::memcmp(before.cells.data(), after.cells.data(), before.cells.size() * 2), 0);
}

// The sample screen on 80 x 25: 20 bytes a row, changed rows 11 to 13, every attribute
// a colour of its own so that a swapped one shows.
TEST_F(Attributes, SampleScreenShowsEveryAttribute) {
    OpenPage();
    const uint8_t colours[9] = {0x16, 0x27, 0x38, 0x49, 0x5A, 0x6B, 0x7C, 0x8D, 0x9E};
    // Written straight into the block from normal_hex on, so the order of the array is the order
    // of the attributes.
    std::memcpy(attribute_block() + attr::normal_hex, colours, 9);
    Answer({key::esc});
    Press(key::f5);
    const memdev::Frame* f = memdev::find_frame("Nibla/32 Attribute Config");
    ASSERT_NE(f, nullptr);
    struct Expect {
        int row, col;
        uint8_t ch, attr;
    };
    // Byte i of a row has its hex digits at column 3 * i and its character at 60 + i. In row 1 the
    // cursor colour covers just the two digits of byte 1, and the blank at column 5 stays normal.
    // In row 2 the marked colour starts at byte 2 and covers the blanks too, out to column 59.
    const Expect cells[] = {
        {0, 0, 'f', 0x16},   {0, 1, 'a', 0x16},   {0, 2, ' ', 0x16},   {0, 58, 'a', 0x16},
        {0, 59, ' ', 0x16},  {0, 60, 250, 0x27},  {0, 79, 250, 0x27},  {1, 0, 'f', 0x16},
        {1, 3, '2', 0x5A},   {1, 4, '3', 0x5A},   {1, 5, ' ', 0x16},   {1, 60, 250, 0x27},
        {1, 61, '#', 0x6B},  {1, 62, 250, 0x27},  {2, 3, 'f', 0x16},   {2, 5, ' ', 0x16},
        {2, 6, '4', 0x7C},   {2, 7, '2', 0x7C},   {2, 59, ' ', 0x7C},  {2, 61, 250, 0x27},
        {2, 62, 'B', 0x8D},  {2, 79, 'B', 0x8D},  {10, 0, 'f', 0x16},  {11, 0, '4', 0x38},
        {11, 1, '0', 0x38},  {11, 61, '@', 0x49}, {13, 79, '@', 0x49}, {14, 0, 'f', 0x16},
        {23, 79, 250, 0x27}, {24, 0, ' ', 0x9E},  {24, 79, ' ', 0x9E},
    };
    for (const Expect& e : cells) {
        EXPECT_EQ(f->at(e.row, e.col).ch, e.ch) << e.row << "," << e.col;
        EXPECT_EQ(f->at(e.row, e.col).attr, e.attr) << e.row << "," << e.col;
    }
    EXPECT_EQ(f->text(24, 0, 80),
              std::string("  1%       123       7bh *Sample.dat") + std::string(44, ' '));
    // Not dimmed around the box.
    EXPECT_NE(f->at(0, 0).attr, 0x08);
}

// The chooser on its own, on the memory console.
class Chooser : public ::testing::Test {
  protected:
    // The dots in 0x07 are a background that the chooser does not draw itself, so whatever it
    // fails to put back can be seen.
    void SetUp() override {
        memdev::reset(80, 25);
        con_bind_output();
        con_fill_screen('.', 0x07);
    }
    void TearDown() override {
        EXPECT_EQ(memdev::starved(), 0);
        memdev::reset();
    }
    // The keys are queued first because ChooseAttribute returns only after Enter or Esc. It gives
    // 1 and writes value on Enter, and gives 0 and leaves value alone on Esc.
    int Choose(uint8_t* value, std::initializer_list<uint16_t> keys) {
        memdev::queue_keys(keys);
        Config config;
        return config.ChooseAttribute("Status Bar", value);
    }
    // The chooser's box, 34 x 15, centred.
    static constexpr int top = (25 - 15) / 2;
    static constexpr int left = (80 - 34) / 2;
};

// what serves as the test's name as well, so it may hold only letters, digits and underscores and
// must be unique.
struct ChooseCase {
    const char* what;
    uint8_t start;
    std::vector<uint16_t> keys;
    int result;
    uint8_t value;
};

// GoogleTest finds this by its name and prints the case's label instead of its raw bytes.
void PrintTo(const ChooseCase& c, std::ostream* os) {
    *os << c.what;
}

class ChooserKeys : public Chooser, public ::testing::WithParamInterface<ChooseCase> {};

// n times k and then last, so repeated(key::down, 8, key::enter) makes 9 keys.
std::vector<uint16_t> repeated(uint16_t k, int n, uint16_t last) {
    std::vector<uint16_t> keys(static_cast<size_t>(n), k);
    keys.push_back(last);
    return keys;
}

TEST_P(ChooserKeys, MovesTheSelection) {
    const ChooseCase& c = GetParam();
    for (uint16_t k : c.keys) memdev::queue_key(k);
    uint8_t value = c.start;
    Config config;
    EXPECT_EQ(config.ChooseAttribute("Status Bar", &value), c.result);
    EXPECT_EQ(value, c.value);
}

// The grid has 8 rows of 32 columns, with backgrounds 0 to 7 on the left and 8 to 15 on the right.
// Left and Right run through both halves and wrap within the row: 20 steps right from 0x30 reach
// column 20, which is b 11, f 4, or 0xB4. Up and Down wrap within their own half, so Up from 0x85
// gives 0xF5 and not 0x75.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChooserKeys,
    ::testing::Values(
        ChooseCase{"up_from_top_left", 0x00, {key::up, key::enter}, 1, 0x70},
        ChooseCase{"left_from_top_left", 0x00, {key::left, key::enter}, 1, 0x8F},
        ChooseCase{"down_from_bottom_right", 0xFF, {key::down, key::enter}, 1, 0x8F},
        ChooseCase{"right_from_bottom_right", 0xFF, {key::right, key::enter}, 1, 0x70},
        ChooseCase{"down_stays_in_its_block", 0x00, repeated(key::down, 8, key::enter), 1, 0x00},
        ChooseCase{"up_in_bright_block", 0x85, {key::up, key::enter}, 1, 0xF5},
        ChooseCase{"right_walks_both_blocks", 0x30, repeated(key::right, 20, key::enter), 1, 0xB4},
        ChooseCase{"right_round_the_row", 0x30, repeated(key::right, 32, key::enter), 1, 0x30},
        ChooseCase{"left_round_the_row", 0x3A, repeated(key::left, 32, key::enter), 1, 0x3A},
        ChooseCase{"esc_after_moving", 0x4F, {key::up, key::left, key::down, key::esc}, 0, 0x4F},
        ChooseCase{"enter_at_start", 0x4F, {key::enter}, 1, 0x4F},
        ChooseCase{"diagonal", 0x44, {key::enter}, 1, 0x44},
        ChooseCase{"other_keys_do_nothing",
                   0x4F,
                   {'x', key::home, key::f1, key::page_up, ' ', key::enter},
                   1,
                   0x4F}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(Chooser, DrawsTheGridSampleAndCursor) {
    uint8_t value = 0x4F;
    EXPECT_EQ(Choose(&value, {key::right, key::esc}), 0);
    const memdev::Frame* first = memdev::find_frame("Choose Status Bar Attribute");
    ASSERT_NE(first, nullptr);
    const std::vector<memdev::Frame>& frames = memdev::frames();
    ASSERT_GE(frames.size(), 2u);
    // The last two frames are the grid as it opened and the grid after Right; Esc ends the chooser
    // without another one.
    const memdev::Frame& start = frames[frames.size() - 2];
    const memdev::Frame& moved = frames[frames.size() - 1];
    ASSERT_TRUE(moved.contains("Choose Status Bar Attribute"));

    for (int b = 0; b < 16; ++b)
        for (int f = 0; f < 16; ++f) {
            // Backgrounds 8 to 15 share the rows of 0 to 7: b 12 is on row 12 - 6 = 6, the same as
            // b 4 on 2 + 4.
            int row = top + (b < 8 ? 2 + b : b - 6);
            int col = left + (b < 8 ? 1 + f : 17 + f);
            const Cell& cell = start.at(row, col);
            // Where f equals b a mark would be invisible, so the cell is a blank with foreground
            // 15, or 0 when the background itself is 15.
            if (f == b) {
                EXPECT_EQ(cell.ch, ' ') << b << "," << f;
                EXPECT_EQ(cell.attr, b == 15 ? 0xF0 : b * 16 + 15) << b << "," << f;
            } else {
                EXPECT_EQ(cell.ch, 254) << b << "," << f;
                EXPECT_EQ(cell.attr, b * 16 + f) << b << "," << f;
            }
        }
    EXPECT_EQ(start.text(top + 12, left + 21, 11), "Sample Text");
    // The sample area is 3 rows by 13 columns and takes the colour under the cursor, so it follows
    // each move before anything is accepted.
    for (int r = 11; r <= 13; ++r)
        for (int c = 20; c <= 32; ++c) {
            EXPECT_EQ(start.at(top + r, left + c).attr, 0x4F) << r << "," << c;
            EXPECT_EQ(moved.at(top + r, left + c).attr, 0xC0) << r << "," << c;
        }
    // (b 4, f 15) then Right to (b 12, f 0), on the same screen row.
    EXPECT_EQ(start.cursor_row, top + 6);
    EXPECT_EQ(start.cursor_col, left + 16);
    EXPECT_EQ(start.cursor_size, 100);
    EXPECT_EQ(moved.cursor_row, top + 6);
    EXPECT_EQ(moved.cursor_col, left + 17);

    // Read after the chooser returned: every cell must be a dot in its first colour again, and the
    // cursor hidden.
    memdev::Frame after = memdev::grid();
    for (const Cell& cell : after.cells) {
        ASSERT_EQ(cell.ch, '.');
        ASSERT_EQ(cell.attr, 0x07);
    }
    EXPECT_EQ(after.cursor_size, 0);
}

} // namespace
