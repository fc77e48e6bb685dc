/*
 * Checks the translation of Windows console records: cells into character records, key records
 * into key events, and mouse records into mouse actions. The cell and mouse tests look at the
 * results of the win32_records functions directly, while the key tests also pass the events
 * through the_keyboard() and look at what its take() yields. That keyboard outlives a single test,
 * so the fixture resets it before and after. The mouse test carries the left button's state from
 * one record to the next, so its steps make sense only in their order.
 */
#include <gtest/gtest.h>

#include <vector>

#include "console/keyboard.h"
#include "console/win32_records.h"

namespace {

using win32_records::CharRecord;
using win32_records::KeyRecord;

TEST(Win32CellRecords, GlyphsAreUnicodeAndAttributesPassUnchanged) {
    struct Case {
        Cell cell;
        uint16_t ch;
        uint16_t attributes;
    };
    // 0x00 and 0xFF both come out as a space, while low codes and 0x7F become their code page 437
    // pictures, 0x01 giving U+263A. The attribute keeps its high bit: 0x9E stays 0x9E.
    const Case cases[] = {
        {{'A', 0x17}, 'A', 0x17},     {{0x00, 0x07}, 0x0020, 0x07}, {{0xFF, 0x70}, 0x0020, 0x70},
        {{0x01, 0x9E}, 0x263A, 0x9E}, {{0x0A, 0x08}, 0x25D9, 0x08}, {{0x1B, 0x4F}, 0x2190, 0x4F},
        {{0x7F, 0xCF}, 0x2302, 0xCF}, {{0x82, 0x1E}, 0x00E9, 0x1E}, {{0xB0, 0x71}, 0x2591, 0x71},
        {{0xFE, 0xF0}, 0x25A0, 0xF0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell.ch);
        const CharRecord r = win32_records::char_record(c.cell);
        EXPECT_EQ(r.ch, c.ch);
        EXPECT_EQ(r.attributes, c.attributes);
    }
}

TEST(Win32CellRecords, NoCharacterReachesTheConsoleAsAControl) {
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never
    // end.
    for (int ch = 0; ch < 256; ++ch) {
        const CharRecord r = win32_records::char_record(Cell{static_cast<uint8_t>(ch), 0x07});
        EXPECT_FALSE(r.ch < 0x20 || (r.ch >= 0x7F && r.ch < 0xA0)) << ch;
    }
}

class Win32KeyRecords : public testing::Test {
  protected:
    void SetUp() override { the_keyboard().reset(); }
    void TearDown() override { the_keyboard().reset(); }

    // The key codes a record queues, through the keyboard every device feeds.
    static std::vector<uint16_t> codes(const KeyRecord& record) {
        KeyEvent event;
        // A record that forms no event is not passed on, so it gives an empty list, just as an
        // event that queues no key does.
        if (win32_records::key_event(record, &event)) the_keyboard().accept(event);
        std::vector<uint16_t> out;
        // Taking until the queue is empty shows up a surplus code and leaves nothing behind for
        // the next case.
        Key key;
        while (the_keyboard().take(&key)) out.push_back(key.code);
        return out;
    }
};

constexpr uint32_t shift = control_flag::shift;
constexpr uint32_t lctrl = control_flag::left_ctrl;
constexpr uint32_t lalt = control_flag::left_alt;

// Records as a Windows console delivers them.
TEST_F(Win32KeyRecords, RecordsGiveTheirKeyCodes) {
    struct Case {
        const char* what;
        KeyRecord record;
        std::vector<uint16_t> codes;
    };
    // A record reads: key down, repeat count, virtual key, scan code, character, control state. A
    // character beyond ASCII is queued as 0xFF00 plus its code page 437 byte: U+00E9 is byte 0x82,
    // hence 0xFF82, while U+20AC has no byte there and queues nothing.
    const Case cases[] = {
        {"a", {true, 1, 'A', 0x1E, 'a', 0}, {'a'}},
        {"Shift+Right", {true, 1, 0x27, 0x4D, 0, shift}, {key::right}},
        {"Ctrl+PgDn", {true, 1, 0x22, 0x51, 0, lctrl}, {key::ctrl_page_down}},
        {"F1", {true, 1, 0x70, 0x3B, 0, 0}, {key::f1}},
        {"Alt+X", {true, 1, 'X', 0x2D, 'x', lalt}, {key::alt_x}},
        {"Ctrl+X", {true, 1, 'X', 0x2D, 0x18, lctrl}, {key::ctrl_x}},
        {"Enter", {true, 1, 0x0D, 0x1C, 0x0D, 0}, {key::enter}},
        {"Backspace", {true, 1, 0x08, 0x0E, 0x08, 0}, {key::backspace}},
        {"Esc with its character", {true, 1, 0x1B, 0x01, 0x1B, 0}, {key::esc}},
        {"Esc without one", {true, 1, 0x1B, 0x01, 0, 0}, {key::esc}},
        {"e acute is its code page 437 byte", {true, 1, 0xDE, 0x28, 0x00E9, 0}, {0xFF82}},
        {"box drawing typed", {true, 1, 0, 0, 0x2591, 0}, {0xFFB0}},
        {"a character code page 437 lacks", {true, 1, 'E', 0x12, 0x20AC, 0}, {}},
        {"a key the console could not name", {true, 1, 0, 0, 0, 0}, {}},
        {"Shift alone", {true, 1, 0x10, 0x2A, 0, shift}, {}},
        {"a key coming up", {false, 1, 'A', 0x1E, 'a', 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(codes(c.record), c.codes);
    }
}

// A console hands over a key's release and Shift's release in the same read as the key:
// the key is still taken with the state it was pressed in.
TEST_F(Win32KeyRecords, EachKeyKeepsTheShiftStateItWasPressedIn) {
    const KeyRecord batch[] = {
        {true, 1, 0x10, 0x2A, 0, shift},  {true, 1, 0x27, 0x4D, 0, shift},
        {false, 1, 0x27, 0x4D, 0, shift}, {false, 1, 0x10, 0x2A, 0, 0},
        {true, 1, 0x27, 0x4D, 0, 0},      {false, 1, 0x27, 0x4D, 0, 0},
    };
    for (const KeyRecord& record : batch) {
        KeyEvent event;
        // Releases and Shift itself form events too, though they queue no key: six records leave
        // two keys to take.
        ASSERT_TRUE(win32_records::key_event(record, &event));
        the_keyboard().accept(event);
    }
    keyboard front;
    Key taken;
    ASSERT_TRUE(the_keyboard().take(&taken));
    EXPECT_EQ(taken.code, key::right);
    EXPECT_TRUE(taken.shifted()) << "marks";
    // The shift state follows the key last taken, not the last record accepted: Shift's release is
    // already in by now, yet the bit is set after the first take and clear after the second.
    EXPECT_EQ(front.shift_state() & 0x0001, 0x0001) << "marks";
    ASSERT_TRUE(the_keyboard().take(&taken));
    EXPECT_EQ(taken.code, key::right);
    EXPECT_FALSE(taken.shifted()) << "moves";
    EXPECT_EQ(front.shift_state() & 0x0001, 0) << "moves";
}

} // namespace

namespace {

// The console says which buttons are down; the records become press, drag and release of
// the left button and the wheel's turns, in the order a user makes them.
TEST(Win32MouseRecords, ButtonStatesBecomeMouseActions) {
    using win32_records::MouseRecord;
    struct Step {
        MouseRecord record;
        // Whether the record yields an event at all; the action is compared only if it does.
        bool forms;
        MouseAction action;
    };
    // The first two are bits of the button state, the rest are event flags; a flag of 0 means a
    // button went down or up.
    constexpr uint32_t left = 1, right = 2, moved = 1, wheeled = 4, horizontal = 8;
    // For a wheel record the high word of the buttons is a signed turn: 0x0078 is +120, up, and
    // 0xFF88 is -120, down.
    const Step steps[] = {
        {{5, 2, 0, moved, 0}, false, MouseAction::none}, // moving with no button held
        {{5, 2, left, 0, 0}, true, MouseAction::press},
        {{6, 2, left, moved, 0}, true, MouseAction::drag},
        {{6, 2, left | right, 0, 0}, false, MouseAction::none}, // another button: no press
        {{7, 3, left, moved, control_flag::shift}, true, MouseAction::drag},
        {{7, 3, 0, 0, 0}, true, MouseAction::release},
        {{7, 3, 0, 0, 0}, false, MouseAction::none},
        {{1, 1, right, 0, 0}, false, MouseAction::none},
        {{1, 1, 0x00780000u, wheeled, 0}, true, MouseAction::wheel_up},
        {{1, 1, 0xFF880000u, wheeled, 0}, true, MouseAction::wheel_down},
        {{1, 1, 0x00780000u, horizontal, 0}, false, MouseAction::none},
    };
    // Kept across the steps, since a record tells which buttons are down and not which one
    // changed: the first record at 7,3 with none down is the release, the second forms nothing.
    bool left_down = false;
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.record.col << "," << s.record.row << " buttons "
                                        << s.record.buttons << " flags " << s.record.flags);
        // A fresh event for each step, so that no value from an earlier one can satisfy the
        // checks.
        KeyEvent event{};
        ASSERT_EQ(win32_records::mouse_event(s.record, &left_down, &event), s.forms);
        if (!s.forms) continue;
        EXPECT_EQ(event.mouse, s.action);
        EXPECT_EQ(event.mouse_col, s.record.col);
        EXPECT_EQ(event.mouse_row, s.record.row);
        // Of the steps that form an event, only the drag to 7,3 has Shift held; the others must
        // come without it.
        EXPECT_EQ((event.control & control_flag::shift) != 0,
                  (s.record.control & control_flag::shift) != 0);
    }
}

} // namespace
