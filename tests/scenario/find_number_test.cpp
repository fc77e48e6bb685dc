/*
 * Scenario tests of searching for a typed number: Alt+N opens a box that takes a type and a value,
 * turns them into bytes and moves the cursor to the match. They share one buffer whose numbers sit
 * at known offsets, and queue the box's text and keys before Alt+N is pressed. Repeats, alignment,
 * tolerance, refusal of a bad value and the hand-over to the string search are seen in the cursor,
 * the frames and NumberSearched().
 */
#include <string>

#include "console/keyboard.h"
#include "scenario/search_helpers.h"

namespace {

class FindNumber : public SearchTest {
  protected:
    // 78 56 34 12 at 0x31 (unaligned) and at 0x80; 40 5A E1 48 at 0x200; 'x' (0x78) and
    // 'X' at 0x300: a folding search would take them for each other.
    std::vector<uint8_t> Numbers() {
        std::vector<uint8_t> b(0x400, 0);
        const uint8_t n[] = {0x78, 0x56, 0x34, 0x12};
        for (size_t at : {0x31u, 0x80u}) std::memcpy(b.data() + at, n, 4);
        const uint8_t f[] = {0x40, 0x5A, 0xE1, 0x48};
        std::memcpy(b.data() + 0x200, f, 4);
        std::memcpy(b.data() + 0x300, "X", 1);
        return b;
    }
    // The text goes into the queue ahead of the keys, so an Enter in after ends the typed value.
    void Type(const char* text, std::initializer_list<uint16_t> after) {
        memdev::queue_text(text);
        memdev::queue_keys(after);
    }
};

TEST_F(FindNumber, FindsTheValueAndRepeatsWithF4) {
    ASSERT_EQ(Open(Numbers()), 0);
    Type("u32le 0x12345678", {key::enter});
    Press(key::alt_n);
    EXPECT_NE(memdev::find_frame("Find Number"), nullptr);
    EXPECT_EQ(ed->CursorOffset(), 0x31u);
    Press(key::f4);
    EXPECT_EQ(ed->CursorOffset(), 0x80u);
    Answer({key::enter});
    Press(key::f4);
    EXPECT_NE(memdev::find_frame("Number Not Found"), nullptr);
    EXPECT_EQ(memdev::find_frame("String Not Found"), nullptr);
    EXPECT_EQ(ed->CursorOffset(), 0x80u);
    Press(key::shift_f4);
    EXPECT_EQ(ed->CursorOffset(), 0x31u);
}

TEST_F(FindNumber, AlignedOnlyPassesOverUnalignedMatches) {
    ASSERT_EQ(Open(Numbers()), 0);
    // 2018915346 is 0x78563412, the same four bytes read big-endian. 0x31 is 49, not a multiple of
    // 4, so with alignment on only 0x80 (128) is left.
    Type("u32be 2018915346", {key::alt_l, key::enter});
    Press(key::alt_n);
    const memdev::Frame* box = memdev::find_frame("Aligned Only?: Yes");
    EXPECT_NE(box, nullptr);
    EXPECT_EQ(ed->CursorOffset(), 0x80u);
    Press(key::ctrl_page_up);
    Answer({key::esc});
    Press(key::alt_a);
    EXPECT_EQ(ed->Hits().Stored(), 1u) << "Alt+A lists only the aligned match";
}

TEST_F(FindNumber, FloatsAndBigEndian) {
    ASSERT_EQ(Open(Numbers()), 0);
    Type("f32be 3.42", {key::enter});
    Press(key::alt_n);
    EXPECT_EQ(ed->CursorOffset(), 0x200u);
    Press(key::ctrl_page_up);
    // Appended to the kept text this makes "f32be 3.42~0.01", which accepts values from about 3.41
    // to 3.43.
    Type("~0.01", {key::enter});
    Press(key::alt_n);
    EXPECT_EQ(ed->CursorOffset(), 0x200u) << "the box keeps the text; a tolerance added";
}

TEST_F(FindNumber, BytesNeverFold) {
    ASSERT_EQ(Open(Numbers()), 0);
    ed->SetIgnoreCase(true);
    // Starting past both 0x78 bytes leaves only the X (0x58) at 0x300, which a folding search
    // would accept. The second Enter closes the notice.
    ed->GotoOffset(0x100);
    Type("u8 0x78", {key::enter, key::enter});
    Press(key::alt_n);
    EXPECT_NE(memdev::find_frame("Number Not Found"), nullptr) << "X is not 0x78";
    EXPECT_TRUE(ed->IgnoresCase()) << "the string search keeps its rule";
}

TEST_F(FindNumber, AValueThatDoesNotFitIsRefusedInTheBox) {
    ASSERT_EQ(Open(Numbers()), 0);
    ed->GotoOffset(5);
    // u8 ends at 255, so Enter leaves the box open with its message and Esc is needed to close it.
    Type("u8 256", {key::enter, key::esc});
    Press(key::alt_n);
    const memdev::Frame* box = memdev::find_frame("The value does not fit u8");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->contains("Find Number")) << "in the box itself";
    EXPECT_EQ(ed->CursorOffset(), 5u);
    EXPECT_FALSE(ed->NumberSearched());
}

TEST_F(FindNumber, AStringTypedAnewEndsTheNumberSearch) {
    ASSERT_EQ(Open(with(Numbers(), 0x380, "key")), 0);
    Type("u32le 0x12345678", {key::enter});
    Press(key::alt_n);
    // The box holds the number's bytes: taken back, then the text typed.
    Answer({key::backspace, key::backspace, key::backspace, key::backspace, key::tab, 'k', 'e', 'y',
            key::enter});
    Press(key::f3);
    EXPECT_EQ(ed->CursorOffset(), 0x380u);
    EXPECT_FALSE(ed->NumberSearched());
}

} // namespace
