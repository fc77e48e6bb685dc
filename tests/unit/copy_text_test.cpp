/*
 * Checks the text made from a block of bytes for copying, and the OSC 52 escape sequence that
 * hands text to the terminal's clipboard. The layouts are compared literally, and the separately
 * computed length must agree with the text really produced. The terminal tests cover the wrapping
 * for tmux and the choice of terminals that are taken not to support the sequence.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/osc52.h"
#include "editor/tools/copy_text.h"
#include "util/base64.h"

namespace {

// Values wrap after 0xFF, as the cast keeps the low eight bits; counting(13, 0xF0) stops at 0xFC,
// before that happens.
std::vector<uint8_t> counting(size_t n, uint8_t from = 0) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(from + i);
    return v;
}

struct FormCase {
    TextForm form;
    std::vector<uint8_t> bytes;
    std::string text;
};

TEST(CopyText, EachFormLaysTheBytesOut) {
    // Counts sit on both sides of a line end: hex breaks after 16 bytes and the array after 12,
    // with no separator left at the end. The text form needs an explicit length of 4, or its NUL
    // would cut the expected string to "hi".
    const FormCase cases[] = {
        {TextForm::hex, {0x4D, 0x5A, 0x90, 0x00}, "4D 5A 90 00"},
        {TextForm::hex, {}, ""},
        {TextForm::hex, counting(17), "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\n10"},
        {TextForm::c_array, {0x4D, 0x5A}, "unsigned char data[2] = {\n    0x4d, 0x5a\n};\n"},
        {TextForm::c_array, counting(13, 0xF0),
         "unsigned char data[13] = {\n"
         "    0xf0, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa, 0xfb,\n"
         "    0xfc\n};\n"},
        {TextForm::c_array, counting(12),
         "unsigned char data[12] = {\n"
         "    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b\n};\n"},
        {TextForm::c_array, {}, "unsigned char data[0] = {\n};\n"},
        {TextForm::base64, {'M', 'a', 'n'}, "TWFu"},
        {TextForm::base64, {'M', 'a'}, "TWE="},
        {TextForm::base64, {'M'}, "TQ=="},
        {TextForm::base64, {0xFF, 0xFE, 0x00, 0x3E, 0x3F}, "//4APj8="},
        {TextForm::text, {'h', 'i', 0x00, 0xFF}, std::string("hi\0\xff", 4)},
    };
    for (const FormCase& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string made = format_text(c.form, c.bytes);
        EXPECT_EQ(made, c.text);
        EXPECT_EQ(text_length(c.form, c.bytes.size()), made.size());
    }
}

// The length is what refuses a block that is too long before it is read: it must be exact
// for every count, across line ends and base64's groups.
TEST(CopyText, LengthIsExactForEveryCount) {
    // Up to 199 bytes, the array's size in brackets also grows from one digit to two and three,
    // which changes the length as well.
    for (TextForm form : {TextForm::hex, TextForm::c_array, TextForm::base64, TextForm::text})
        for (size_t n = 0; n < 200; ++n)
            ASSERT_EQ(text_length(form, n), format_text(form, counting(n)).size())
                << static_cast<int>(form) << " " << n;
}

TEST(Osc52, SequenceIsBase64BetweenTheMarkers) {
    EXPECT_EQ(osc52::sequence("hello", false), "\x1b]52;c;aGVsbG8=\a");
    EXPECT_EQ(osc52::sequence("", false), "\x1b]52;c;\a");
}

// The plain sequence comes first, then the same one inside tmux's wrapper. It ends in BEL, so its
// opening ESC is the only one to double.
TEST(Osc52, InsideTmuxItIsAlsoPassedThroughWithEachEscDoubled) {
    EXPECT_EQ(osc52::sequence("hi", true), "\x1b]52;c;aGk=\a"
                                           "\x1bPtmux;\x1b\x1b]52;c;aGk=\a\x1b\\");
}

TEST(Osc52, KnownTerminalsThatDropIt) {
    struct Case {
        const char* term;
        // True overrides the terminal's name: linux is refused without it and accepted with it. A
        // null or empty name is refused.
        bool set_selection;
        bool unsupported;
    };
    const Case cases[] = {
        {"linux", false, true},   {"linux-16color", false, true},   {"dumb", false, true},
        {"vt100", false, true},   {"vt220", false, true},           {"", false, true},
        {nullptr, false, true},   {"xterm-256color", false, false}, {"tmux-256color", false, false},
        {"screen", false, false}, {"foot", false, false},           {"xterm-kitty", true, false},
        {"linux", true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(osc52::known_unsupported(c.term, c.set_selection), c.unsupported)
            << (c.term ? c.term : "(none)") << " Ms=" << c.set_selection;
}

} // namespace
