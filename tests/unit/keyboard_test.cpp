/*
 * Feeds key events and ready codes to the one queue that the_keyboard gives out, then checks the
 * 16-bit codes and the shift state that result. An event enters through accept, which takes over
 * its control flags and may queue a code; take removes codes, oldest first. The keyboard objects
 * made in the tests work on that same shared queue, so the fixture resets it before and after each
 * test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "console/keyboard.h"

namespace {

constexpr uint32_t shift = control_flag::shift;
constexpr uint32_t lctrl = control_flag::left_ctrl;
constexpr uint32_t rctrl = control_flag::right_ctrl;
constexpr uint32_t lalt = control_flag::left_alt;
constexpr uint32_t ralt = control_flag::right_alt;

class KeyTranslation : public testing::Test {
  protected:
    void SetUp() override { kb().reset(); }
    void TearDown() override { kb().reset(); }
    static key_queue& kb() { return the_keyboard(); }

    // The codes one key-down event queues.
    static std::vector<uint16_t> codes(uint16_t vk, uint16_t scan, uint8_t ch, uint32_t control) {
        // The queue must be empty here: the loop below takes whatever it holds, and a code left
        // from before would come out ahead of this event's.
        kb().accept(KeyEvent{true, vk, scan, ch, control});
        std::vector<uint16_t> out;
        Key key;
        while (kb().take(&key)) out.push_back(key.code);
        return out;
    }
};

// Alt on a letter puts the scan code in the high byte over a zero, whatever the character: S has
// scan code 0x1F and gives 0x1F00. Ctrl on a letter gives its control character, so 'a' and a
// ready 0x01 both end as 0x0001. Characters 0x80 and 0xE9 come out with FF above them, while 0x7F
// stays plain.
TEST_F(KeyTranslation, EventsGiveTheirKeyCodes) {
    struct Case {
        const char* what;
        uint16_t vk;
        uint16_t scan;
        uint8_t ch;
        uint32_t control;
        uint16_t code;
    };
    const Case cases[] = {
        {"F1", 0x70, 0x3B, 0, 0, 0x3B00},
        {"Shift+F1", 0x70, 0x3B, 0, shift, 0x5400},
        {"Shift+F10", 0x79, 0x44, 0, shift, 0x5D00},
        {"Ctrl+F1", 0x70, 0x3B, 0, lctrl, 0x5E00},
        {"Ctrl+F10", 0x79, 0x44, 0, rctrl, 0x6700},
        {"Alt+F1", 0x70, 0x3B, 0, lalt, 0x6800},
        {"Alt+F10", 0x79, 0x44, 0, ralt, 0x7100},
        {"Shift+Ctrl+F1", 0x70, 0x3B, 0, shift | lctrl, 0x5400},
        {"Shift+Alt+F1", 0x70, 0x3B, 0, shift | lalt, 0x5400},
        {"F11 has no Shift code", 0x7A, 0x85, 0, shift, 0x8500},
        {"Ctrl+Home", 0x24, 0x47, 0, lctrl, 0x7700},
        {"Ctrl+End", 0x23, 0x4F, 0, rctrl, 0x7500},
        {"Ctrl+PgUp", 0x21, 0x49, 0, lctrl, 0x8400},
        {"Ctrl+PgDn", 0x22, 0x51, 0, lctrl, 0x7600},
        {"Ctrl+Right", 0x27, 0x4D, 0, lctrl, 0x7400},
        {"Ctrl+Left", 0x25, 0x4B, 0, lctrl, 0x7300},
        {"Ctrl+Up", 0x26, 0x48, 0, lctrl, 0x8D00},
        {"Ctrl+Down", 0x28, 0x50, 0, lctrl, 0x9100},
        {"Ctrl+Ins stays Ins", 0x2D, 0x52, 0, lctrl, 0x5200},
        {"Ctrl+Del stays Del", 0x2E, 0x53, 0, lctrl, 0x5300},
        {"Alt+Home", 0x24, 0x47, 0, lalt, 0x9700},
        {"Alt+PgDn", 0x22, 0x51, 0, ralt, 0xA100},
        {"Enter", 0x0D, 0x1C, 0x0D, 0, 0x000D},
        {"Ctrl+Enter", 0x0D, 0x1C, 0x0D, lctrl, 0x000A},
        {"Ctrl+J", 'J', 0x24, 0x0A, lctrl, 0x000A},
        {"Ctrl+A as a control character", 'A', 0x1E, 0x01, lctrl, 0x0001},
        {"Ctrl+a as a letter", 'A', 0x1E, 'a', lctrl, 0x0001},
        {"Ctrl+Z", 'Z', 0x2C, 'Z', rctrl, 0x001A},
        {"Alt+S from s", 'S', 0x1F, 's', lalt, 0x1F00},
        {"Alt+S from S", 'S', 0x1F, 'S', lalt | shift, 0x1F00},
        {"Alt+S from no character", 'S', 0x1F, 0, ralt, 0x1F00},
        {"Alt+X", 'X', 0x2D, 'x', lalt, 0x2D00},
        {"Alt beats Ctrl on a letter", 'C', 0x2E, 'c', lalt | lctrl, 0x2E00},
        {"Alt beats Ctrl on Home", 0x24, 0x47, 0, lalt | rctrl, 0x9700},
        {"Alt+digit unchanged", '5', 0x06, '5', lalt, 0x0035},
        {"character 0xE9", 0, 0, 0xE9, 0, 0xFFE9},
        {"character 0x80", 0, 0, 0x80, 0, 0xFF80},
        {"character 0x7F", 0, 0, 0x7F, 0, 0x007F},
        {"Esc", 0x1B, 0x01, 0x1B, 0, 0x001B},
        {"Backspace", 0x08, 0x0E, 0x08, 0, 0x0008},
    };
    for (const Case& c : cases) {
        auto got = codes(c.vk, c.scan, c.ch, c.control);
        // Stops the test when no code came, as got[0] would then read past an empty vector.
        ASSERT_EQ(got.size(), 1u) << c.what;
        EXPECT_EQ(got[0], c.code) << c.what << ": 0x" << std::hex << got[0];
    }
}

TEST_F(KeyTranslation, StateOnlyKeysQueueNothingButChangeTheShiftState) {
    keyboard front;
    const uint16_t state_keys[] = {0x10, 0x11, 0x12, 0x14, 0x90, 0x91};
    for (uint16_t vk : state_keys) EXPECT_TRUE(codes(vk, 0x2A, 0, shift).empty()) << vk;
    // The state follows the flags an event carries, not its key: the last key sent was 0x91, yet
    // the shift flag alone shows.
    EXPECT_EQ(front.shift_state(), 0x0001);
    kb().accept(KeyEvent{false, 0x10, 0x2A, 0, 0});
    EXPECT_EQ(front.shift_state(), 0x0000);
    kb().accept(KeyEvent{true, 0x11, 0x1D, 0, lctrl | ralt | control_flag::caps_lock});
    EXPECT_EQ(front.shift_state(), 0x1110);
    kb().accept(KeyEvent{true, 0x90, 0x45, 0, control_flag::num_lock | control_flag::scroll_lock});
    // An event replaces the whole state: the bits of 0x1110 are gone because this one carries only
    // the two lock flags.
    EXPECT_EQ(front.shift_state(), 0x6000);
    Key key;
    EXPECT_FALSE(kb().take(&key));
}

TEST_F(KeyTranslation, KeyUpQueuesNothing) {
    kb().accept(KeyEvent{false, 'A', 0x1E, 'a', 0});
    // The marker value shows that a failed take leaves the caller's key as it was.
    Key key{0x1234};
    EXPECT_FALSE(kb().take(&key));
    EXPECT_EQ(key.code, 0x1234);
}

TEST_F(KeyTranslation, RingHoldsAtMost255Codes) {
    for (int i = 0; i < 255; ++i) EXPECT_EQ(kb().put(static_cast<uint16_t>(i + 1)), 1);
    // put answers 1 for a stored code and 0 for a refused one. A full ring drops the new code and
    // keeps the oldest, so the first take below still gives 1.
    EXPECT_EQ(kb().put(0x0100), 0);
    keyboard front;
    EXPECT_EQ(front.push_key(0x7777), 0);
    Key key;
    ASSERT_TRUE(kb().take(&key));
    EXPECT_EQ(key.code, 1);
    EXPECT_EQ(kb().put(0x0999), 1);
    // Starts at 1 for the code already taken; had the two refused codes been stored, the count
    // would reach 258.
    int n = 1;
    uint16_t last = 0;
    while (kb().take(&key)) {
        ++n;
        last = key.code;
    }
    EXPECT_EQ(n, 256); // 255 queued, one taken before the last fitted
    EXPECT_EQ(last, 0x0999);
}

} // namespace
