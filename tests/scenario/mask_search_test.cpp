/*
 * Tests searches and replaces in which question marks leave hex digits open. The tests queue the
 * answers for the search box, press a search or replace key, and then check the cursor, the
 * captured frames or the pending changes. The editor keeps two parallel byte strings, the search
 * bytes and the open bits, and the tests look at both.
 */
#include <string>

#include "console/keyboard.h"
#include "editor/search/byte_field.h"
#include "scenario/search_helpers.h"

namespace {

// The search box on 80 x 25: 40 x 17 at row 4, column 20; its fields at column 23.
constexpr int char_row = 4 + 3;
constexpr int hex_row = 4 + 5;
constexpr int field_left = 20 + 3;

class MaskSearch : public SearchTest {
  protected:
    // An MZ header at 0x40 and at 0x300, a near miss (the last byte) at 0x100.
    std::vector<uint8_t> Headers() {
        std::vector<uint8_t> b(0x400, 0x11);
        const uint8_t head[] = {0x4D, 0x5A, 0x90, 0x00, 0x50, 0x45};
        for (size_t at : {0x40u, 0x100u, 0x300u})
            for (size_t k = 0; k < 6; ++k) b[at + k] = head[k];
        // Only the last byte differs from the header, so a search that stops comparing early would
        // hit here. The header at 0x300 gets other bytes under the open positions, so a hit there
        // shows that they are not compared.
        b[0x105] = 0x46;
        b[0x302] = 0xE8;
        b[0x303] = 0x01;
        return b;
    }
    void TypeInBox(const char* hex) {
        memdev::queue_text(hex);
        memdev::queue_key(key::enter);
    }
};

TEST_F(MaskSearch, QuestionMarksInTheHexFieldMatchAnyDigit) {
    ASSERT_EQ(Open(Headers()), 0);
    TypeInBox("4d5a????5045");
    Press(key::f3);
    EXPECT_EQ(ed->CursorOffset(), 0x40u);
    const memdev::Frame* box = memdev::find_frame("Search For:");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(hex_row, field_left, 17), "4d 5a ?? ?? 50 45");
    EXPECT_EQ(box->at(char_row, field_left + 2).ch, box->at(char_row, field_left + 3).ch);
    EXPECT_NE(box->at(char_row, field_left + 2).ch, ' ') << "a placeholder shows the open byte";
    EXPECT_EQ(box->text(char_row, field_left, 2), "MZ");

    Press(key::f4);
    EXPECT_EQ(ed->CursorOffset(), 0x300u) << "the near miss at 0x100 is passed over";
    EXPECT_FALSE(NotFoundShown());
    Press(key::shift_f4);
    EXPECT_EQ(ed->CursorOffset(), 0x40u);
    // Enter closes the box that reports the failed search; nothing lies before 0x40.
    Answer({key::enter});
    Press(key::shift_f4);
    EXPECT_TRUE(NotFoundShown());
}

TEST_F(MaskSearch, HalfOpenBytes) {
    std::vector<uint8_t> b(64, 0);
    b[10] = 0xAA, b[11] = 0x3F; // not 4?
    b[20] = 0xAA, b[21] = 0x4C;
    ASSERT_EQ(Open(b), 0);
    TypeInBox("aa4?");
    Press(key::f3);
    EXPECT_EQ(ed->CursorOffset(), 20u);
    ASSERT_EQ(ed->SearchOpen().size(), 2u);
    // A set bit marks an open bit: 4? leaves the low digit open, 0x0F, and aa is fixed, 0.
    EXPECT_EQ(ed->SearchOpen()[1], 0x0F);
    EXPECT_EQ(ed->SearchOpen()[0], 0);
}

// A pending change makes a hit and unmakes another: the search reads through the changes.
TEST_F(MaskSearch, ReadsThroughPendingChanges) {
    ASSERT_EQ(Open(Headers()), 0);
    // The first edit turns 46 into 45 and completes the header at 0x100; the second breaks the one
    // at 0x40. The search from the top must therefore stop at 0x100.
    ed->GotoOffset(0x105);
    Keys({'4', '5'});
    ed->GotoOffset(0x40);
    Keys({'0', '0'});
    ed->FileTop();
    TypeInBox("4d5a????5045");
    Press(key::f3);
    EXPECT_EQ(ed->CursorOffset(), 0x100u);
}

TEST_F(MaskSearch, AStringOfOpenBytesIsRefusedAndAskedAgain) {
    ASSERT_EQ(Open(Headers()), 0);
    // ??, refused; the box again, Backspace twice and a fixed byte.
    Answer(
        {'?', '?', key::enter, key::enter, key::backspace, key::backspace, '5', 'a', key::enter});
    Press(key::f3);
    EXPECT_NE(memdev::find_frame("A search needs at least one fixed byte"), nullptr);
    // Only 5a is searched for now, and its first place is the second byte of the header at 0x40.
    EXPECT_EQ(ed->CursorOffset(), 0x41u);

    ed->SetSearchMask(std::vector<uint8_t>{0x40}, std::vector<uint8_t>{0x0F});
    memdev::clear_frames();
    Answer({key::enter});
    Press(key::f4);
    EXPECT_NE(memdev::find_frame("A search needs at least one fixed byte"), nullptr)
        << "one fixed digit is not enough";
    EXPECT_FALSE(NotFoundShown());
    EXPECT_EQ(ed->CursorOffset(), 0x41u);
}

TEST_F(MaskSearch, ReplaceKeepsTheBytesUnderOpenDigits) {
    ASSERT_EQ(Open(Headers()), 0);
    // Search 4d 5a ?? ?? 50 45, replace with 11 22 33 44 55 4?: All.
    Answer({'4', 'd', '5', 'a', '?', '?', '?', '?', '5', '0', '4', '5',        key::enter, '1',
            '1', '2', '2', '3', '3', '4', '4', '5', '5', '6', '6', key::enter, 'A'});
    Press(key::alt_r);
    std::vector<uint8_t> shown = Disk();
    // The replacements are still pending, so they are laid over the bytes from the disk to get
    // what the editor shows.
    ed->Doc().ApplyChanges(shown.data(), 0, shown.size());
    const std::vector<uint8_t> first(shown.begin() + 0x40, shown.begin() + 0x46);
    const std::vector<uint8_t> last(shown.begin() + 0x300, shown.begin() + 0x306);
    // The replacement typed is 11 22 33 44 55 66, but 33 and 44 fall on open bytes, so 90 00 stays
    // here and E8 01 stays in the other header.
    EXPECT_EQ(first, (std::vector<uint8_t>{0x11, 0x22, 0x90, 0x00, 0x55, 0x66}));
    EXPECT_EQ(last, (std::vector<uint8_t>{0x11, 0x22, 0xE8, 0x01, 0x55, 0x66}));
    EXPECT_EQ(shown[0x100], 0x4D) << "the near miss stays";
}

TEST_F(MaskSearch, ReplaceRefusesAStringOfOpenBytes) {
    ASSERT_EQ(Open(Headers()), 0);
    // Esc leaves the replace command after the refusal, with no change made.
    Answer({'?', '?', key::enter, '1', '1', key::enter, key::esc});
    Press(key::alt_r);
    EXPECT_NE(memdev::find_frame("A search needs at least one fixed byte"), nullptr);
    EXPECT_EQ(ed->Doc().ChangeCount(), 0u);
}

TEST_F(MaskSearch, TheCommandLineTakesAMask) {
    ASSERT_EQ(Open(Headers()), 0);
    std::string words[] = {"nibla32", "data.bin", "-s4D 5A ?? ?? 50 45"};
    char* argv[] = {words[0].data(), words[1].data(), words[2].data()};
    file_offset offset = 0;
    int search = 0;
    ASSERT_EQ(ed->ParseArgs(3, argv, &offset, &search), 0);
    EXPECT_EQ(search, 1);
    ASSERT_EQ(ed->SearchBytes().size(), 6u);
    EXPECT_EQ(ed->SearchOpen()[2], 0xFF);
    // F4 searches at once, with the mask from the command line and no box to fill in.
    Press(key::f4);
    EXPECT_EQ(ed->CursorOffset(), 0x40u);

    std::string text[] = {"nibla32", "data.bin", "-swhat?"};
    char* argv2[] = {text[0].data(), text[1].data(), text[2].data()};
    // A run parses its command line once: another editor for the other line.
    HexEdit other;
    other.Doc().SetName("data.bin");
    ASSERT_EQ(other.ParseArgs(3, argv2, &offset, &search), 0);
    // The word is not hex, so it is taken as five characters.
    EXPECT_EQ(std::string(other.SearchBytes().begin(), other.SearchBytes().end()), "what?");
    EXPECT_FALSE(other.SearchMasked()) << "a question mark in text is a character";
}

} // namespace
