/*
 * Scripts keystrokes into the in-memory device, runs a dialog and checks the code it returns, the
 * field's text and the frames captured while it waited for keys. The first two tests cover how
 * keys map to results and what is left on the screen afterwards; the fixture then adds a text
 * field at a fixed place. Keys are queued before each run, and the shared helper also checks that
 * the dialog consumed the whole script.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/keyboard.h"
#include "dialog/dialog.h"
#include "dialog_test_support.h"
#include "support/memory_device.h"

namespace {

using namespace dialog_test;

// The last queued key has to be the one that ends the dialog: anything still pending means it
// ended early. The checks are EXPECT because gtest's ASSERT macros need a function returning void.
uint16_t run(Dialog& d) {
    uint16_t key = 0;
    EXPECT_EQ(d.Run(&key), BoxResult::done);
    EXPECT_EQ(memdev::pending(), 0u) << "keys left unread";
    return key;
}

// A typed letter comes back as typed, while an alias returns its stored result: 'y' gives 0x79,
// but Enter gives 0x59, the upper-case 'Y'.
void yes_no(Dialog& d) {
    d.AddButton('Y', " Y ", "Yes");
    d.AddButton('N', " N ", "No");
    d.AddKeyAlias(key::enter, 'Y');
    d.AddKeyAlias(key::esc, 'N');
}

struct RunCase {
    const char* name;
    std::function<void(Dialog&)> build;
    // Typed in order; only the last may end the run.
    std::vector<uint16_t> keys;
    uint16_t expected;
};

// Letters match in either case, other characters exactly. The pairs '[' and '{' (0x5B, 0x7B), '`'
// and '@' (0x60, 0x40), '^' and '~' (0x5E, 0x7E) differ only by 0x20, the bit that separates upper
// from lower case, so folding by that bit alone would take the wrong key.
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
             // The result is returned unchanged whichever case is typed, and it outranks the
             // button, which would give 0x59.
             d.AddKeyAlias('y', 0x1234);
         },
         {'Y'},
         0x1234},
        {"alias with result 0 does not end the run",
         [](Dialog& d) {
             d.AddButton(key::enter, "Enter", "OK");
             // Esc is consumed without ending the run, so the script needs Enter after it.
             d.AddKeyAlias(key::esc, 0);
         },
         {key::esc, key::enter},
         key::enter},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new dialog for each case keeps buttons and aliases from carrying over to the next.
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
    // Without this check, a box that was never drawn would pass the comparison with the old screen
    // below.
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
    // Box top 3 plus box row 1, and box left 10 plus box column 3.
    static constexpr int field_screen_row = 4;
    static constexpr int field_screen_col = 13;

    void SetUp() override { Window(40, 12); }

    // Text meant to be in the field at the start goes into the buffer before this call. A null key
    // list puts no limit on which characters are taken.
    void Build(uint8_t field_width, const uint16_t* keys) {
        d.AddLine("N:");
        d.SetSize(20, 6);
        d.SetField(1, 3, field_width, buffer, keys);
        d.AddButtonAt(key::enter, "Enter", "OK", 3, -1);
        // Lets Esc end a run with its own code although no button carries it.
        d.AddKeyAlias(key::esc, key::esc);
    }

    // The field as the user saw it while waiting for the last key of the script.
    void ExpectLastFrame(const std::string& text, int width) {
        ASSERT_FALSE(memdev::frames().empty());
        const Frame& f = memdev::frames().back();
        // The text must not be longer than the width, or the unsigned subtraction wraps. Padding
        // with blanks also catches a deleted character left on the screen.
        std::string cells = text + std::string(static_cast<size_t>(width) - text.size(), ' ');
        // Starts two columns early to take in the "N:" label, which must keep the box's colour.
        expect_cells(f, field_screen_row, field_screen_col - 2, "N:" + cells,
                     "BB" + std::string(static_cast<size_t>(width), 'F'));
        EXPECT_EQ(f.cursor_row, field_screen_row);
        EXPECT_EQ(f.cursor_col, field_screen_col + static_cast<int>(text.size()));
        EXPECT_EQ(f.cursor_size, 25);
    }

    Dialog d;
    // Has to hold the widest field used, ten characters, and the terminator.
    char buffer[16] = {};
};

// The eleventh letter, 'k', finds the field full and is dropped, so backspace removes 'j'. Had 'k'
// been stored, "abcdefghij" would remain.
TEST_F(DialogFieldTest, WidthTenWithoutListFillsThenBackspaceBlanksTheTenthCell) {
    con_set_cursor(1, 1);
    Build(10, nullptr);
    memdev::queue_text("abcdefghijk");
    memdev::queue_keys({key::backspace, key::enter});
    EXPECT_EQ(run(d), key::enter);
    EXPECT_STREQ(buffer, "abcdefghi");
    const Frame* full = memdev::find_frame("N:abcdefghij");
    ASSERT_NE(full, nullptr);
    // With all ten cells filled, the cursor stands just past the field.
    EXPECT_EQ(full->cursor_col, field_screen_col + 10);
    ExpectLastFrame("abcdefghi", 10);
    EXPECT_EQ(con_cursor_row(), 1);
    EXPECT_EQ(con_cursor_column(), 1);
}

TEST_F(DialogFieldTest, GotoKeyListTakesOnlyListedKeysButAlwaysDeletes) {
    // Passed without a length, so the final 0 marks the end.
    static const uint16_t goto_keys[] = {'0', '1', '2', '3', '4', '5', '6', '7', '8',
                                         '9', 'a', 'b', 'c', 'd', 'e', 'f', 'h', '%',
                                         'A', 'B', 'C', 'D', 'E', 'F', 'H', 0};
    std::strcpy(buffer, "7");
    Build(10, goto_keys);
    // 'G' and 'g' are not listed, so "7" grows to "71F2"; backspace and left then delete one
    // character each, leaving "71".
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
    // The first three are the characters 0x80, 0xE9 and 0xFF as a signed char widens to 16 bits.
    // The 'a' shows that the field still takes input after them.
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

    // The same dialog runs again, and the text from the first run is still in the buffer.
    memdev::queue_key(key::esc);
    EXPECT_EQ(run(d), key::esc);
    EXPECT_STREQ(buffer, "abq");
}

} // namespace
