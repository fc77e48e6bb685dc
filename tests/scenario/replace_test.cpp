/*
 * Runs the replace command from its box to the last answer. A test queues both strings and the
 * answers first, because Press(key::alt_r) comes back only when the command is over; boxes and
 * questions that are gone by then are looked up among the recorded frames. Replacements stay
 * pending changes, so results are read through Shown, while Disk shows that the file itself is
 * untouched. The search and the replacement must have the same length, which is why offsets never
 * shift.
 */
#include "scenario/search_helpers.h"

#include <cstring>
#include <string>

#include "console/keyboard.h"
#include "support/document_probe.h"

namespace {

// The replace box is 49 x 17, centred on 80 x 25.
constexpr int box_top = 4;
// (80 - 49) / 2 is 15 and (25 - 17) / 2 is 4, both rounded down. Text positions in the box are
// given relative to these two.
constexpr int box_left = 15;

class Replace : public EditorTest {
  protected:
    // The file as the editor shows it: the disk with the pending changes laid over it.
    std::vector<uint8_t> Shown() const {
        std::vector<uint8_t> bytes = Disk();
        ed->Doc().ApplyChanges(bytes.data(), 0, bytes.size());
        return bytes;
    }
    // Keys that type both strings as characters and start.
    static void Strings(const char* search, const char* replacement) {
        // Tab switches from hex digits to characters. The first Enter goes on to the replacement,
        // which needs no Tab of its own, and the second starts the search. The keys are only
        // queued here; they are read during the Press that follows.
        memdev::queue_key(key::tab);
        memdev::queue_text(search);
        memdev::queue_key(key::enter);
        memdev::queue_text(replacement);
        memdev::queue_key(key::enter);
    }
};

TEST_F(Replace, AnswersForEachHit) {
    struct Case {
        const char* name;
        std::vector<uint16_t> answers;
        std::vector<size_t> replaced;
        // The last hit that was asked about, not the last one replaced: after n, a the cursor
        // stays on 20 although 30 and 40 were replaced too.
        file_offset cursor;
    };
    const std::vector<Case> cases = {
        {"yes to all four", {'y', 'y', 'Y', 'y'}, {10, 20, 30, 40}, 40},
        {"no, yes, no, yes", {'n', 'y', 'N', 'y'}, {20, 40}, 40},
        {"all from the second", {'n', 'a'}, {20, 30, 40}, 20},
        {"Esc at the third", {'y', 'y', key::esc}, {10, 20}, 30},
        {"other keys wait", {'x', key::enter, 'y', key::esc}, {10}, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes(60, '.');
        for (size_t at : {10, 20, 30, 40}) bytes = with(bytes, at, "abc");
        ASSERT_EQ(Open(bytes), 0);
        Strings("abc", "XYZ");
        for (uint16_t k : c.answers) memdev::queue_key(k);
        Press(key::alt_r);
        std::vector<uint8_t> expected = bytes;
        for (size_t at : c.replaced) expected = with(expected, at, "XYZ");
        EXPECT_EQ(Shown(), expected);
        EXPECT_EQ(Disk(), bytes) << "replacements are pending changes";
        // Changes are counted by the byte, and abc and XYZ differ in all three.
        EXPECT_EQ(ed->Doc().ChangeCount(), static_cast<int>(3 * c.replaced.size()));
        EXPECT_EQ(ed->CursorOffset(), c.cursor);
        EXPECT_EQ(memdev::pending(), 0u);
        ed->RestoreConsole();
    }
}

TEST_F(Replace, TheHitIsShownWithTheQuestionOnTheStatusRow) {
    ASSERT_EQ(Open(with(std::vector<uint8_t>(100, 0), 45, "key")), 0);
    Strings("key", "KEY");
    memdev::queue_key('y');
    Press(key::alt_r);
    const memdev::Frame* f = memdev::find_frame("Replace? Yes, No, All, Esc");
    ASSERT_NE(f, nullptr);
    // A row shows 20 bytes, so offset 45 is row 2, sixth byte; the character pane begins at column
    // 60.
    EXPECT_EQ(f->cursor_row, 2);
    EXPECT_EQ(f->cursor_col, 60 + 5) << "on the hit's first byte, in the pane typed in";
    EXPECT_EQ(f->at(2, 15).attr, 0x4F) << "the screen is not dimmed";
    EXPECT_EQ(f->text(24, 54), "Replace? Yes, No, All, Esc");
    EXPECT_FALSE(Screen().contains("Replace?")) << "the status row comes back";
    EXPECT_TRUE(Screen().contains("F1=Help"));
    const memdev::Frame now = Screen();
    // A byte takes three columns in the hex pane, so the sixth one begins at 5 * 3 = 15.
    EXPECT_EQ(now.text(2, 15, 8), "4b 45 59") << "KEY";
    EXPECT_EQ(now.at(2, 18).attr, 0x9E) << "in the change colours";
}

TEST_F(Replace, HexStringsAndTheHitUnderTheCursor) {
    ASSERT_EQ(Open({0x00, 0x11, 0x22, 0x00, 0x11, 0x33}), 0);
    // No Tab here: the digits are taken as hex, two to a byte, giving 00 11 and ff ee. The search
    // matches at offsets 0 and 3, and the cursor is on 0.
    Answer({'0', '0', '1', '1', key::enter, 'f', 'f', 'e', 'e', key::enter, 'a'});
    Press(key::alt_r);
    EXPECT_EQ(Shown(), (std::vector<uint8_t>{0xFF, 0xEE, 0x22, 0xFF, 0xEE, 0x33}))
        << "the hit at the cursor is the first";
    const memdev::Frame* f = memdev::find_frame("Replace With:");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->text(box_top + 4, box_left + 3, 5), "00 11");
    EXPECT_EQ(f->text(box_top + 9, box_left + 3, 5), "ff ee");
    EXPECT_EQ(f->at(box_top + 3, box_left + 3).attr, 0x0E);
}

TEST_F(Replace, BackspaceLeavesNoHalfTypedByteOnTheCharacterRow) {
    ASSERT_EQ(Open(std::vector<uint8_t>(50, 0)), 0);
    // "41", a half byte "4", then both taken back: the half byte had shown as '@' after 'A'.
    Answer({'4', '1', '4', key::backspace, key::backspace, key::esc});
    Press(key::alt_r);
    const memdev::Frame* f = memdev::find_frame("Replace With:");
    ASSERT_NE(f, nullptr);
    // Two Backspaces undo three digits: the first takes the half byte, the second the whole 41, so
    // both rows are blank.
    EXPECT_EQ(f->text(box_top + 3, box_left + 3, 2), "  ");
    EXPECT_EQ(f->text(box_top + 4, box_left + 3, 5), "     ");
}

TEST_F(Replace, AnotherLengthIsRefusedInTheBox) {
    ASSERT_EQ(Open(with(std::vector<uint8_t>(50, 0), 5, "abc")), 0);
    Strings("abc", "XY");
    // The Enter that ends Strings is refused because 3 and 2 bytes differ, so the box still needs
    // an Esc.
    Answer({key::esc});
    Press(key::alt_r);
    const memdev::Frame* f = memdev::find_frame("The replacement must be as long as the search.");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->contains("Replace With:")) << "the box stays open";
    EXPECT_EQ(ed->Doc().ChangeCount(), 0);
    EXPECT_FALSE(Screen().contains("Replace"));

    // Down goes to the replacement, where Z turns the kept XY into XYZ. Enter then starts and y
    // answers the hit at 5.
    Answer({key::down, 'Z', key::enter, 'y'});
    Press(key::alt_r);
    EXPECT_EQ(Shown(), with(std::vector<uint8_t>(50, 0), 5, "XYZ"))
        << "both strings were kept; the third byte made the lengths agree";
}

TEST_F(Replace, ARefusedHexKeyIsToldInTheMessageRow) {
    ASSERT_EQ(Open(with(std::vector<uint8_t>(50, 0), 5, "abc")), 0);
    // x and k are no hex digits, and each brings up the hint, once in either field. The count of 2
    // below also needs the hint to go with the next key, 1 or Up.
    Answer({'6', 'x', '1', key::down, 'k', key::up, key::esc});
    Press(key::alt_r);
    int told = 0;
    for (const memdev::Frame& f : memdev::frames())
        if (f.text(box_top + 12, box_left + 1, 20) == "Tab: character field") ++told;
    EXPECT_EQ(told, 2);
    const memdev::Frame* last = memdev::find_frame("Replace With:");
    ASSERT_NE(last, nullptr);
    EXPECT_FALSE(last->contains("Tab: character field")) << "Up took it away";
    EXPECT_EQ(ed->Doc().ChangeCount(), 0);
}

TEST_F(Replace, CaseFoldingAndAllInOneUndoStep) {
    const std::vector<uint8_t> bytes =
        with(with(with(std::vector<uint8_t>(40, '-'), 2, "ABC"), 12, "abc"), 22, "aBc");
    ASSERT_EQ(Open(bytes), 0);
    // Pressed inside the box, before the strings, this makes the search ignore case, so ABC, abc
    // and aBc all match. The replacement is still written exactly as typed.
    memdev::queue_key(key::alt_c);
    Strings("abc", "aBz");
    memdev::queue_key('a');
    Press(key::alt_r);
    EXPECT_TRUE(ed->IgnoresCase());
    const std::vector<uint8_t> replaced =
        with(with(with(std::vector<uint8_t>(40, '-'), 2, "aBz"), 12, "aBz"), 22, "aBz");
    EXPECT_EQ(Shown(), replaced);
    // ABC to aBz changes A and C, abc to aBz changes b and c, and aBc to aBz changes only c.
    EXPECT_EQ(ed->Doc().ChangeCount(), 2 + 2 + 1) << "a byte replaced by itself is no change";
    Press(key::alt_z);
    EXPECT_EQ(Shown(), bytes);
    EXPECT_EQ(ed->Doc().ChangeCount(), 0);
    Press(key::alt_y);
    EXPECT_EQ(Shown(), replaced);
}

TEST_F(Replace, AllAcrossBlockEdges) {
    std::vector<uint8_t> bytes(200000, 'W');
    // With blocks of 65000 bytes, the hit at 64996 ends right at an edge, the one at 65000 starts
    // on it, and the one at 129994 ends two bytes short of the next. The first and last hits touch
    // the ends of the file. The filler is the search's own first byte, so false starts are
    // everywhere.
    const size_t hits[] = {0, 64996, 65000, 129994, 199996};
    for (size_t at : hits) bytes = with(bytes, at, "WXYZ");
    ASSERT_EQ(Open(bytes), 0);
    Strings("WXYZ", "wxyz");
    memdev::queue_key('a');
    Press(key::alt_r);
    std::vector<uint8_t> expected = bytes;
    for (size_t at : hits) expected = with(expected, at, "wxyz");
    EXPECT_EQ(Shown(), expected);
    EXPECT_EQ(ed->Doc().ChangeCount(), 4 * 5);
}

TEST_F(Replace, TheSmallestConsoleHoldsTheBoxAndTheQuestion) {
    ASSERT_EQ(Open(with(std::vector<uint8_t>(100, 0), 45, "key"), 50, 20), 0);
    Strings("key", "KEY");
    memdev::queue_key('y');
    Press(key::alt_r);
    const memdev::Frame* box = memdev::find_frame("Replace With:");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(1, 0, 8), " Replace") << "49 x 17 from row 1, column 0";
    EXPECT_EQ(box->text(16, 43, 6), "Cancel") << "the last button ends inside the box";
    const memdev::Frame* asked = memdev::find_frame("Replace? Y/N/A/Esc");
    ASSERT_NE(asked, nullptr) << "the short question where the long one would cover the offset";
    // Both forms end in the last column: 32 + 18 is 50 here, and 54 + 26 is 80 on the wide screen.
    EXPECT_EQ(asked->text(19, 32), "Replace? Y/N/A/Esc");
    EXPECT_EQ(ed->Doc().ChangeCount(), 3);
}

TEST_F(Replace, NothingFoundOrRefused) {
    ASSERT_EQ(Open(std::vector<uint8_t>(50, 0)), 0);
    Strings("abc", "XYZ");
    // This Enter is for the box that says nothing was found.
    Answer({key::enter});
    Press(key::alt_r);
    EXPECT_NE(memdev::find_frame("String Not Found"), nullptr);

    Answer({key::esc});
    Press(key::alt_r);
    EXPECT_EQ(ed->Doc().ChangeCount(), 0) << "Esc in the box replaces nothing";

    DocumentProbe::SetReadOnly(ed->Doc(), true);
    Answer({key::enter});
    Press(key::alt_r);
    EXPECT_NE(memdev::find_frame("Unable to change this READ ONLY file."), nullptr);
    EXPECT_EQ(ed->Doc().ChangeCount(), 0);
}

} // namespace
