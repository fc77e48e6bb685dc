#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keyboard.h"
#include "console/posix_keys.h"

namespace {

using Codes = std::vector<uint16_t>;

// The key codes the keyboard makes of the decoder's events.
Codes codes_of(posix_keys::Decoder& d) {
    key_queue& kb = the_keyboard();
    kb.reset();
    KeyEvent events[16];
    int n;
    while ((n = d.take(events, 16)) > 0)
        for (int i = 0; i < n; ++i) kb.accept(events[i]);
    Codes codes;
    Key key;
    while (kb.take(&key)) codes.push_back(key.code);
    return codes;
}

Codes decode_all(const std::string& bytes, bool utf8 = true) {
    posix_keys::Decoder d(utf8);
    d.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    d.finish();
    return codes_of(d);
}

Codes decode_bytewise(const std::string& bytes) {
    posix_keys::Decoder d;
    Codes codes;
    for (char ch : bytes) {
        auto b = static_cast<uint8_t>(ch);
        d.feed(&b, 1);
        for (uint16_t c : codes_of(d)) codes.push_back(c);
    }
    d.finish();
    for (uint16_t c : codes_of(d)) codes.push_back(c);
    return codes;
}

struct Case {
    const char* bytes;
    Codes codes;
};

const Case key_cases[] = {
    // Arrows and the editing block in CSI, SS3, VT220, rxvt and Linux console forms.
    {"\x1b[A", {0x4800}},
    {"\x1bOB", {0x5000}},
    {"\x1b[D", {0x4B00}},
    {"\x1bOC", {0x4D00}},
    {"\x1b[H", {0x4700}},
    {"\x1bOF", {0x4F00}},
    {"\x1b[1~", {0x4700}},
    {"\x1b[4~", {0x4F00}},
    {"\x1b[7~", {0x4700}},
    {"\x1b[8~", {0x4F00}},
    {"\x1b[5~", {0x4900}},
    {"\x1b[6~", {0x5100}},
    {"\x1b[2~", {0x5200}},
    {"\x1b[3~", {0x5300}},
    // Function keys.
    {"\x1bOP", {0x3B00}},
    {"\x1bOS", {0x3E00}},
    {"\x1b[11~", {0x3B00}},
    {"\x1b[14~", {0x3E00}},
    {"\x1b[[A", {0x3B00}},
    {"\x1b[[E", {0x3F00}},
    {"\x1b[15~", {0x3F00}},
    {"\x1b[17~", {0x4000}},
    {"\x1b[21~", {0x4400}},
    {"\x1b[23~", {0x8500}},
    {"\x1b[24~", {0x8600}},
    // The xterm modifier parameter.
    {"\x1b[1;2P", {0x5400}},
    {"\x1b[1;5P", {0x5E00}},
    {"\x1b[1;3P", {0x6800}},
    {"\x1b[1;6P", {0x5400}},
    {"\x1b[1;4P", {0x5400}},
    {"\x1b[1;8P", {0x5400}},
    {"\x1b[1;5R", {0x6000}},
    {"\x1b[15;5~", {0x6200}},
    {"\x1b[21;2~", {0x5D00}},
    {"\x1b[1;5H", {0x7700}},
    {"\x1b[1;5F", {0x7500}},
    {"\x1b[1;5C", {0x7400}},
    {"\x1b[1;5D", {0x7300}},
    {"\x1b[1;5A", {0x8D00}},
    {"\x1b[1;5B", {0x9100}},
    {"\x1b[5;5~", {0x8400}},
    {"\x1b[6;5~", {0x7600}},
    {"\x1b[2;5~", {0x5200}},
    {"\x1b[1;3A", {0x9800}},
    {"\x1b[1;7D", {0x9B00}}, // Alt beats Ctrl
    {"\x1b[1;9B", {0xA000}}, // Meta counts as Alt
    {"\x1bO2P", {0x5400}},
    {"\x1bO5C", {0x7400}},
    // rxvt's own modifier forms; F13..F20 are Shift+F3..F10.
    {"\x1bOa", {0x8D00}},
    {"\x1b[7^", {0x7700}},
    {"\x1b[8^", {0x7500}},
    {"\x1b[5^", {0x8400}},
    {"\x1b[11^", {0x5E00}},
    {"\x1b[25~", {0x5600}},
    {"\x1b[34~", {0x5D00}},
    {"\x1b\x1b[A", {0x9800}},
    {"\x1b\x1bOD", {0x9B00}},
    // ESC before a key is Alt.
    {"\x1bs", {0x1F00}},
    {"\x1bS", {0x1F00}},
    {"\x1bx", {0x2D00}},
    {"\033c", {0x2E00}},
    {"\0335", {0x0035}},
    {"\x1b\x01", {0x1E00}}, // Ctrl+Alt+A: Alt beats Ctrl
    {"\x1b\x18", {0x2D00}},
    {"\x1b\r", {0x000D}},
    {"\x1b\x7f", {0x0008}},
    // Control characters.
    {"\x7f", {0x0008}},
    {"\x08", {0x0008}},
    {"\r", {0x000D}},
    {"\n", {0x000A}},
    {"\t", {0x0009}},
    {"\x1b[Z", {0x0009}},
    {"\x01", {0x0001}},
    {"\x06", {0x0006}},
    {"\x1a", {0x001A}},
    {"\x11\x13\x16\x0f\x19", {0x0011, 0x0013, 0x0016, 0x000F, 0x0019}},
    {"\x1c", {0x001C}},
    // Text and UTF-8.
    {"aZ ~", {0x0061, 0x005A, 0x0020, 0x007E}},
    {"\xc3\xa9", {0xFF82}},
    {"\xc2\xa0", {0xFFFF}},
    {"\xe2\x96\x88\xe2\x95\x94", {0xFFDB, 0xFFC9}},
    {"\x1b\xc3\xa9", {0xFF82}},
    // Modified F1..F4 carry the modifier parameter.
    {"\x1b[1;2Q", {0x5500}},
    {"\x1b[1;5S", {0x6100}},
    // xterm's modifyOtherKeys: the same codes the PC keyboard gives for these keys.
    {"\x1b[27;5;13~", {0x000A}},  // Ctrl+Enter
    {"\x1b[27;5;109~", {0x000A}}, // Ctrl+M
    {"\x1b[27;5;97~", {0x0001}},
    {"\x1b[27;6;65~", {0x0001}},
    {"\x1b[27;2;9~", {0x0009}},
    {"\x1b[27;5;49~", {0x0200}}, // Ctrl+1: a scan code alone
    {"\x1b[27;5;50~", {0x0300}}, // Ctrl+2 as NUL gives it
    {"\x1b[27;5;54~", {0x001E}}, // Ctrl+6
    {"\x1b[27;3;120~", {0x2D00}},
    {"\x1b[27;7;120~", {0x2D00}}, // Ctrl+Alt+X: Alt wins
    {"\x1b[27;2;65~", {0x0041}},
    // The CSI u form (kitty keyboard protocol, xterm's formatOtherKeys).
    {"\x1b[27u", {0x001B}},
    {"\x1b[27;3u", {0x001B}},
    {"\x1b[13;5u", {0x000A}},
    {"\x1b[13;2u", {0x000D}},
    {"\x1b[109;5u", {0x000A}},
    {"\x1b[120;3u", {0x2D00}},
    {"\x1b[115;3u", {0x1F00}},
    {"\x1b[97;4u", {0x1E00}}, // Shift+Alt+A
    {"\x1b[97;5u", {0x0001}},
    {"\x1b[97;6u", {0x0001}},    // Ctrl+Shift+A
    {"\x1b[97;69u", {0x0001}},   // with Caps Lock on
    {"\x1b[97:65;6u", {0x0001}}, // with the shifted key given
    {"\x1b[97;5:2u", {0x0001}},  // a repeat
    {"\x1b[49;2u", {0x0021}},    // the code is the unshifted key
    {"\x1b[49;5u", {0x0200}},
    {"\x1b[32;5u", {0x0300}},
    {"\x1b[91;5u", {0x001B}}, // Ctrl+[ is Esc on a PC too
    {"\x1b[9;2u", {0x0009}},
    {"\x1b[127u", {0x0008}},
    {"\x1b[127;3u", {0x0008}},
    {"\x1b[233;3u", {0xFF82}},
    {"\x1b[57399u", {0x0030}}, // the keypad's own numbers
    {"\x1b[57414u", {0x000D}},
    {"\x1b[57411u", {0x002A}},
    {"\x1b[57417;5u", {0x7300}},
    {"\x1b[57423;5u", {0x7700}},
    {"\x1b[57426u", {0x5300}},
    {"\x1b[27u\x1b[120;3ux", {0x001B, 0x2D00, 0x0078}},
    // Several keys in one read.
    {"ab\x1b[Bc", {0x0061, 0x0062, 0x5000, 0x0063}},
    {"\x1b[A\x1b[A\x1bOB", {0x4800, 0x4800, 0x5000}},
};

TEST(Decoder, KeySequencesGiveTheirKeyCodes) {
    for (const Case& c : key_cases) {
        std::string bytes = c.bytes;
        EXPECT_EQ(decode_all(bytes), c.codes) << "bytes: " << testing::PrintToString(bytes);
    }
}

TEST(Decoder, SequencesSplitByteByByteGiveTheSameCodes) {
    for (const Case& c : key_cases) {
        std::string bytes = c.bytes;
        EXPECT_EQ(decode_bytewise(bytes), c.codes) << "bytes: " << testing::PrintToString(bytes);
    }
}

TEST(Decoder, NulIsCtrlSpaceNeverKeyCodeZero) {
    EXPECT_EQ(decode_all(std::string("\0", 1)), Codes{0x0300});
}

TEST(Decoder, WhatItCannotMapProducesNothing) {
    const char* cases[] = {
        "\x1b[99~",         // unknown key number
        "\x1b[200~",        // paste marker, never asked for
        "\x1b[1;5x",        // unknown final byte
        "\x1b[?1049h",      // a private mode sequence is not a key
        "\x1b[1;2$3q",      // malformed
        "\xff",             // not UTF-8
        "\x80",             // stray continuation byte
        "\xc3",             // cut-off character
        "\xe2\x82\xac",     // euro sign: no code page 437 glyph
        "\xe2\x98\xba",     // the glyph of 0x01 must not type Ctrl+A
        "\xf0\x9f\x98\x80", // emoji
        "\xc0\xaf",         // overlong
        "\xed\xa0\x80",     // surrogate
        "\x1b[P",           // st's Del without keypad mode: delete character, not F1
        "\x1b[Q",
        "\x1b[S",
        "\x1b[R",
        "\x1b[1P",
        "\x1b[97;5:3u", // a key release
        "\x1b[57441u",  // a modifier key alone
        "\x1b[0u",
        "\x1b[u",        // restore cursor
        "\x1b[1114112u", // past Unicode
        "\x1b[57344u",   // private use without a key
        "\x1b[8364;5u",  // no code page 437 glyph
        "\x1b[27;5~",    // modifyOtherKeys without its code
        "\x1b[27;5;1~",  // a control code
        "\x1b[97;5;x",   // malformed
    };
    for (const char* bytes : cases)
        EXPECT_EQ(decode_all(bytes), Codes{}) << testing::PrintToString(std::string(bytes));
    // What follows an unknown sequence is read as usual.
    EXPECT_EQ(decode_all("\x1b[99~a\xffz"), (Codes{0x0061, 0x007A}));
    EXPECT_EQ(decode_all("\xc3z"), Codes{0x007A});
}

TEST(Decoder, RepliesAreConsumedAndReported) {
    posix_keys::Decoder d;
    EXPECT_EQ(d.sync_output_report(), -1);
    EXPECT_FALSE(d.attributes_seen());
    std::string bytes = "a\x1b[?2026;2$yb\x1b[12;40R\x1b[?1;2$y\x1b[>0;95;0cc\x1b[?62;22c";
    d.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    EXPECT_EQ(codes_of(d), (Codes{0x0061, 0x0062, 0x0063}));
    EXPECT_EQ(d.sync_output_report(), 2);
    EXPECT_TRUE(d.attributes_seen());
    EXPECT_FALSE(d.pending());
}

TEST(Decoder, KeyboardProtocolRepliesAreReported) {
    posix_keys::Decoder d;
    EXPECT_EQ(d.kitty_flags_report(), -1);
    EXPECT_EQ(d.modify_other_keys_report(), -1);
    EXPECT_EQ(d.mode_report(1036), -1);
    std::string bytes = "\x1b[?1036;2$y\x1b[?1;1$y\x1b[>4;2m\x1b[?0u\x1b[?2026;0$yq";
    d.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    EXPECT_EQ(codes_of(d), Codes{0x0071});
    EXPECT_EQ(d.mode_report(1036), 2);
    EXPECT_EQ(d.mode_report(1), 1);
    EXPECT_EQ(d.sync_output_report(), 0);
    EXPECT_EQ(d.modify_other_keys_report(), 2);
    EXPECT_EQ(d.kitty_flags_report(), 0);
    bytes = "\x1b[?1036;1$y\x1b[?1u";
    d.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    EXPECT_EQ(d.mode_report(1036), 1);
    EXPECT_EQ(d.kitty_flags_report(), 1);
}

TEST(Decoder, KittyEscapeIsAKeyWithoutTheEscapeTime) {
    posix_keys::Decoder d;
    std::string bytes = "\x1b[27u";
    d.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    EXPECT_FALSE(d.pending());
    EXPECT_EQ(codes_of(d), Codes{0x001B});
    // The legacy bytes of Esc then X, in one read, still are Alt+X.
    EXPECT_EQ(decode_all("\x1bx"), Codes{0x2D00});
}

TEST(Decoder, ReplySplitAcrossReadsIsStillConsumed) {
    posix_keys::Decoder d;
    std::string bytes = "\x1b[?2026;1$y";
    for (char ch : bytes) {
        auto b = static_cast<uint8_t>(ch);
        d.feed(&b, 1);
        EXPECT_EQ(codes_of(d), Codes{});
    }
    EXPECT_EQ(d.sync_output_report(), 1);
}

TEST(Decoder, LoneEscapeWaitsForTheEscapeTime) {
    posix_keys::Decoder d;
    auto esc = static_cast<uint8_t>(0x1B);
    d.feed(&esc, 1);
    EXPECT_TRUE(d.pending());
    EXPECT_EQ(codes_of(d), Codes{});
    d.finish();
    EXPECT_FALSE(d.pending());
    EXPECT_EQ(codes_of(d), Codes{0x001B});
    // After the escape time the bytes that follow are keys of their own.
    std::string rest = "[A";
    d.feed(reinterpret_cast<const uint8_t*>(rest.data()), rest.size());
    EXPECT_EQ(codes_of(d), (Codes{0x005B, 0x0041}));
}

TEST(Decoder, EscapeFollowedByTheStartOfASequenceResolvesAtTheEscapeTime) {
    EXPECT_EQ(decode_all("\x1b\x1b"), (Codes{0x001B, 0x001B}));
    EXPECT_EQ(decode_all("\x1bO"), Codes{0x1800}); // Alt+O
    EXPECT_EQ(decode_all("\x1b["), Codes{0x005B}); // Alt+[ has no code of its own
    EXPECT_EQ(decode_all("\x1b[1;"), Codes{});     // a cut-off sequence types nothing
    EXPECT_EQ(decode_all("\x1b\x1bx"), (Codes{0x001B, 0x2D00}));
}

TEST(Decoder, EventsCarryScanCodeVirtualKeyAndFlags) {
    struct EventCase {
        const char* bytes;
        KeyEvent event;
    };
    const EventCase cases[] = {
        {"\x1b[1;5C", {true, 0x27, 0x4D, 0, control_flag::left_ctrl}},
        {"\x1b[1;2A", {true, 0x26, 0x48, 0, control_flag::shift}},
        {"\x1b[24~", {true, 0x7B, 0x86, 0, 0}},
        {"\x1b[6~", {true, 0x22, 0x51, 0, 0}},
        {"\x01", {true, 'A', 0x1E, 0x01, control_flag::left_ctrl}},
        {"\r", {true, 0x0D, 0x1C, 0x0D, 0}},
        {"\n", {true, 'J', 0x24, 0x0A, control_flag::left_ctrl}},
        {"\x7f", {true, 0x08, 0x0E, 0x08, 0}},
        {"\x1b", {true, 0x1B, 0x01, 0x1B, 0}},
        {"\x1bs", {true, 'S', 0x1F, 's', control_flag::left_alt}},
        {"q", {true, 'Q', 0x10, 'q', 0}},
        {"\x1b[13;5u", {true, 0x0D, 0x1C, 0x0D, control_flag::left_ctrl}},
        {"\x1b[27;5;109~", {true, 0x0D, 0x1C, 0x0D, control_flag::left_ctrl}},
        {"\x1b[120;3u", {true, 'X', 0x2D, 'x', control_flag::left_alt}},
        {"\x1b[57417;2u", {true, 0x25, 0x4B, 0, control_flag::shift}},
    };
    for (const EventCase& c : cases) {
        posix_keys::Decoder d;
        std::string bytes = c.bytes;
        d.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        d.finish();
        KeyEvent e[2];
        ASSERT_EQ(d.take(e, 2), 1) << testing::PrintToString(bytes);
        EXPECT_TRUE(e[0].down);
        EXPECT_EQ(e[0].virtual_key, c.event.virtual_key) << testing::PrintToString(bytes);
        EXPECT_EQ(e[0].scan, c.event.scan) << testing::PrintToString(bytes);
        EXPECT_EQ(e[0].ch, c.event.ch) << testing::PrintToString(bytes);
        EXPECT_EQ(e[0].control, c.event.control) << testing::PrintToString(bytes);
    }
}

TEST(Decoder, ShiftedArrowSetsTheShiftState) {
    posix_keys::Decoder d;
    std::string bytes = "\x1b[a";
    d.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    KeyEvent e;
    ASSERT_EQ(d.take(&e, 1), 1);
    the_keyboard().reset();
    the_keyboard().accept(e);
    keyboard front;
    EXPECT_EQ(front.shift_state() & 0x0001, 0x0001);
    Key key;
    ASSERT_TRUE(the_keyboard().take(&key));
    EXPECT_EQ(key.code, 0x4800);
}

TEST(Decoder, Latin1InputWithoutUtf8) {
    EXPECT_EQ(decode_all("\xe9\xa0", false), (Codes{0xFF82, 0xFFFF}));
    EXPECT_EQ(decode_all("\x9b", false), Codes{});
}

TEST(Decoder, EndlessSequenceIsDropped) {
    posix_keys::Decoder d;
    std::string bytes = "\x1b[" + std::string(1000, '1');
    d.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    EXPECT_FALSE(d.pending());
    EXPECT_EQ(codes_of(d), Codes{});
}

} // namespace
