#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "console/posix_keys.h"

namespace {

using Codes = std::vector<uint16_t>;

// The key codes the keyboard makes of the decoder's events; mouse reports type nothing
// and are left out (the mouse tests look at them).
Codes codes_of(posix_keys::Decoder& d) {
    key_queue& kb = the_keyboard();
    kb.reset();
    KeyEvent events[16];
    int n;
    while ((n = d.take(events, 16)) > 0)
        for (int i = 0; i < n; ++i) kb.accept(events[i]);
    Codes codes;
    Key key;
    while (kb.take(&key))
        if (key.code != key::mouse) codes.push_back(key.code);
    return codes;
}

// The terminal's side of the decoder besides the encoding: as the program sets it for a
// terminal that is neither st nor rxvt (meta and bare), and for rxvt.
struct Terminal {
    bool eight_bit_meta = false;
    bool bare_function_keys = false;
    bool rxvt = false;
};
constexpr Terminal plain{};
constexpr Terminal program{true, true, false};

posix_keys::Decoder decoder_for(bool utf8, const Terminal& t) {
    posix_keys::Decoder d(utf8);
    d.set_eight_bit_meta(t.eight_bit_meta);
    d.set_bare_function_keys(t.bare_function_keys);
    d.set_rxvt_function_keys(t.rxvt);
    return d;
}

Codes decode_all(const std::string& bytes, bool utf8 = true, const Terminal& t = plain) {
    posix_keys::Decoder d = decoder_for(utf8, t);
    d.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    d.finish();
    return codes_of(d);
}

Codes decode_bytewise(const std::string& bytes, bool utf8 = true, const Terminal& t = plain) {
    posix_keys::Decoder d = decoder_for(utf8, t);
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
    {"\x1b[3$", {0x5300}}, // Shift+Del: no final byte
    {"\x1b[5$", {0x4900}},
    {"\x1b[2@", {0x5200}},
    {"\x1b[3^", {0x5300}},
    {"\x1b[b\x1b[c\x1b[d", {0x5000, 0x4D00, 0x4B00}},
    {"\x1bOb\x1bOc\x1bOd", {0x9100, 0x7400, 0x7300}},
    {"\x1b[26~\x1b[28~\x1b[29~\x1b[31~", {0x5700, 0x5800, 0x5900, 0x5A00}},
    // The rest of the function keys, the centre key and the keypad in application mode.
    {"\x1b[12~\x1b[13~\x1b[18~\x1b[19~\x1b[20~", {0x3C00, 0x3D00, 0x4100, 0x4200, 0x4300}},
    {"\x1b[[B\x1b[[C\x1b[[D", {0x3C00, 0x3D00, 0x3E00}},
    {"\x1b[E\x1b[G\x1bOE", {0x4C00, 0x4C00, 0x4C00}},
    {"\x1bOp\x1bOy\x1bOj\x1bOk\x1bOl\x1bOm\x1bOn\x1bOo\x1bOM\x1bOX",
     {0x0030, 0x0039, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F, 0x000D, 0x003D}},
    // ESC before a key is Alt.
    {"\x1bs", {0x1F00}},
    {"\x1bS", {0x1F00}},
    // The introducers of terminal strings, alone: Alt+key as ever.
    {"\x1bX", {0x2D00}},
    {"\x1bP", {0x1900}},
    {"\x1b]", {0x005D}},
    {"\x1b^", {0x005E}},
    {"\x1b_", {0x005F}},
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

// Bracketed paste: the markers around the pasted text are keys of their own.
TEST(Decoder, PasteMarkersAreKeysOfTheirOwn) {
    const std::string bytes = "\x1b[200~0x4d,\r5a\x1b[201~z";
    const Codes codes{key::paste_start, '0', 'x', '4', 'd', ',', key::enter, '5', 'a',
                      key::paste_end,   'z'};
    EXPECT_EQ(decode_all(bytes), codes);
    EXPECT_EQ(decode_bytewise(bytes), codes);
}

TEST(Decoder, WhatItCannotMapProducesNothing) {
    const char* cases[] = {
        "\x1b[99~",         // unknown key number
        "\x1b[200;5~",      // a paste marker takes no modifier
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
        "\x1b[[F",       // the Linux console has no F6 in this form
        "\x1b[3$x",      // a final byte after the '$': not rxvt's Shift form
    };
    for (const char* bytes : cases)
        EXPECT_EQ(decode_all(bytes), Codes{}) << testing::PrintToString(std::string(bytes));
    // What follows an unknown sequence is read as usual.
    EXPECT_EQ(decode_all("\x1b[99~a\xffz"), (Codes{0x0061, 0x007A}));
    EXPECT_EQ(decode_all("\xc3z"), Codes{0x007A});
}

// What terminals send besides keys: strings, mouse reports, answers nobody asked for, and
// forms past their protocol's fields or ranges. Each is taken whole and types nothing.
struct NotAKey {
    const char* name;
    std::string bytes;
    bool utf8 = true;
};

const NotAKey not_keys[] = {
    {"OSC 11 colour reply, ST", "\x1b]11;rgb:0000/0000/0000\x1b\\"},
    {"OSC 11 colour reply, BEL", "\x1b]11;rgb:0000/0000/0000\x07"},
    {"OSC with ESC inside", "\x1b]2;a\x1bs\x1b[3~b\x07"},
    {"OSC title with a curly quote", "\x1b]l\xe2\x80\x9cx\xe2\x80\x9d\x1b\\"},
    {"DECRQSS reply", "\x1bP1$r0m\x1b\\"},
    {"XTVERSION reply", "\x1bP>|xterm(390)\x1b\\"},
    {"SOS", "\x1bXs\x1b\\"},
    {"PM", "\x1b^x\x18\x16\x1b\\"},
    {"APC kitty graphics reply", "\x1b_Gi=31;OK\x1b\\"},
    {"8-bit OSC and ST",
     "\x9d"
     "11;rgb:0/0/0\x9c",
     false},
    {"8-bit DCS, BEL",
     "\x90"
     "1$r0m\x07",
     false},
    {"8-bit CSI",
     "\x9b"
     "3~",
     false},
    {"8-bit CSI in a UTF-8 locale", "\x9b"
                                    "3~"},
    {"8-bit SS3", "\x8fP", false},
    {"UTF-8 C1 CSI", "\xc2\x9b"
                     "3~"},
    {"UTF-8 C1 CSI, a kitty key", "\xc2\x9b"
                                  "115;3u"},
    {"UTF-8 C1 SS3", "\xc2\x8fS"},
    {"UTF-8 C1 OSC and ST", "\xc2\x9d"
                            "0;x\xc2\x9c"},
    {"UTF-8 C1 DCS, ESC-terminated", "\xc2\x90"
                                     "1$r0m\x1b\\"},
    {"UTF-8 C1 SOS, PM, APC", "\xc2\x98s\xc2\x9c\xc2\x9ex\x07\xc2\x9fx\x07"},
    {"X10 mouse report", "\x1b[M !!"},
    {"X10 mouse report of letters", "\x1b[Ms\x7fx"},
    {"X10 mouse report far right", "\x1b[M \xff\xff"},
    {"SGR mouse press and release", "\x1b[<0;10;5M\x1b[<0;10;5m"},
    {"SGR right button", "\x1b[<2;10;5M"},
    {"SGR mouse at column 0", "\x1b[<0;0;5M"},
    {"SGR mouse with a field too many", "\x1b[<0;10;5;1M"},
    {"SGR horizontal wheel", "\x1b[<66;10;5M"},
    {"urxvt mouse report", "\x1b[32;10;5M"},
    {"cursor position report", "\x1b[12;40R"},
    {"cursor position report at the top left", "\x1b[1;1R"},
    {"cursor position report on the first row", "\x1b[1;17R"},
    {"modifier past 64 bits", "\x1b[115;99999999999u"},
    {"modifyOtherKeys modifier past range", "\x1b[27;99999999999;115~"},
    {"Del with a modifier past range", "\x1b[3;153973036517761001648~"},
    {"modifier above 255", "\x1b[1;258A"},
    {"Ins with a modifier above 255", "\x1b[2;300~"},
    {"kitty modifier above 255", "\x1b[120;259u"},
    {"kitty code past range", "\x1b[99999999999;3u"},
    {"kitty event type past range", "\x1b[115;3:4u"},
    {"SS3 modifier past range", "\x1bO99999P"},
    {"tilde key with three fields", "\x1b[3;5;9~"},
    {"arrow with three fields", "\x1b[1;5;9A"},
    {"arrow whose first field is not 1", "\x1b[9;5A"},
    {"modifyOtherKeys with four fields", "\x1b[27;5;115;1~"},
    {"kitty key with four fields", "\x1b[115;5;1;1u"},
    {"kitty code with four alternates", "\x1b[115:83:115:1;3u"},
    {"kitty modifiers with three parts", "\x1b[115;3:1:1u"},
    {"rxvt Ctrl key with a modifier", "\x1b[3;5^"},
    {"rxvt Ctrl+Shift key with a modifier", "\x1b[2;5@"},
};

TEST(Decoder, OnlyKeysBecomeKeys) {
    for (const NotAKey& c : not_keys) {
        SCOPED_TRACE(c.name);
        std::string bytes = c.bytes + "q";
        EXPECT_EQ(decode_all(bytes, c.utf8), Codes{0x0071}) << testing::PrintToString(bytes);
        EXPECT_EQ(decode_bytewise(bytes, c.utf8), Codes{0x0071}) << testing::PrintToString(bytes);
    }
}

TEST(Decoder, AStringLongerThanAnySequenceIsStillTakenWhole) {
    std::string bytes = "\x1b]52;c;" + std::string(3000, 'A') + "\x07q";
    EXPECT_EQ(decode_all(bytes), Codes{0x0071});
    EXPECT_EQ(decode_bytewise(bytes), Codes{0x0071});
    // Never ended: it ends when the escape time passes without a byte.
    posix_keys::Decoder d;
    std::string open = "\x1bPq" + std::string(600, '#');
    d.feed(reinterpret_cast<const uint8_t*>(open.data()), open.size());
    d.finish();
    EXPECT_FALSE(d.pending());
    d.feed(reinterpret_cast<const uint8_t*>("x"), 1);
    EXPECT_EQ(codes_of(d), Codes{0x0078});
}

TEST(Decoder, AnswersToTheTakeOverStillArriveBetweenStringsAndReports) {
    posix_keys::Decoder d;
    std::string bytes = "\x1b]11;rgb:0/0/0\x07\x1b[?2026;2$y\x1b[M !!\x1b[12;40R\x1b[?1u"
                        "\x1bP1$r0m\x1b\\\x1b[?1036;2$y\x1b[?62;22ca";
    d.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    EXPECT_EQ(codes_of(d), Codes{0x0061});
    EXPECT_EQ(d.sync_output_report(), 2);
    EXPECT_EQ(d.mode_report(1036), 2);
    EXPECT_EQ(d.kitty_flags_report(), 1);
    EXPECT_TRUE(d.attributes_seen());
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

// kitty and foot send F1..F4 as CSI P..S alone (F3 as CSI 13 ~); st sends CSI P for Del,
// so alone they are keys only with the protocol on or outside st.
TEST(Decoder, BareFunctionKeysWithTheKittyProtocolOrOutsideSt) {
    const Case cases[] = {
        {"\x1b[P\x1b[Q\x1b[R\x1b[S", {0x3B00, 0x3C00, 0x3D00, 0x3E00}},
        {"\x1b[1P\x1b[1S", {0x3B00, 0x3E00}},
        {"\x1b[1;2P\x1b[1;2Q\x1b[1;5S", {0x5400, 0x5500, 0x6100}},
        {"\x1b[13~", {0x3D00}},
        // A cursor report always has its row and column: still no key.
        {"\x1b[12;40R\x1b[1;1Rq", {0x0071}},
        {"\x1b[0P\x1b[2P\x1b[1;1;1Pq", {0x0071}},
    };
    const std::string kitty_reply = "\x1b[?0u";
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        Terminal outside_st = plain;
        outside_st.bare_function_keys = true;
        EXPECT_EQ(decode_all(c.bytes, true, outside_st), c.codes);
        EXPECT_EQ(decode_bytewise(c.bytes, true, outside_st), c.codes);
        // In st the protocol's answer alone turns them on.
        EXPECT_EQ(decode_all(kitty_reply + c.bytes), c.codes);
        EXPECT_EQ(decode_bytewise(kitty_reply + c.bytes), c.codes);
    }
    EXPECT_EQ(decode_all("\x1b[P\x1b[Q\x1b[R\x1b[Sq"), Codes{0x0071}) << "st: Del, never F1";
}

// xterm's eight-bit meta (in tmux or screen, which cannot pass the request for Esc
// instead): Alt+key as the key's character + 0x80, in UTF-8 in a UTF-8 locale. Each gives
// what ESC and the key give.
TEST(Decoder, EightBitMetaCharactersAreAltKeys) {
    for (uint32_t cp = 0xA1; cp <= 0xFF; ++cp) {
        const std::string low(1, static_cast<char>(cp - 0x80));
        const Codes alt = decode_all("\x1b" + low);
        std::string utf8;
        utf8 += static_cast<char>(0xC0 | (cp >> 6));
        utf8 += static_cast<char>(0x80 | (cp & 0x3F));
        const std::string latin1(1, static_cast<char>(cp));
        SCOPED_TRACE(cp);
        ASSERT_EQ(alt.size(), 1u);
        EXPECT_EQ(decode_all(utf8, true, program), alt);
        EXPECT_EQ(decode_bytewise(utf8, true, program), alt);
        EXPECT_EQ(decode_all(latin1, false, program), alt);
    }
    const Case cases[] = {
        {"\xc3\xb3", {0x1F00}}, // Alt+S
        {"\xc3\xb8", {0x2D00}}, // Alt+X
        {"\xc3\xba\xc3\xb9", {0x2C00, 0x1500}},
        {"\xc3\x93", {0x1F00}}, // Alt+Shift+S
        {"\xc3\xa9", {0x1700}}, // Alt+I
        {"\xc3\xb2", {0x1300}}, // Alt+R
        {"\xc3\xa1\xc3\xba", {0x1E00, 0x2C00}},
        {"\xc2\xa0", {0xFFFF}}, // a no-break space is typed as ever
        {"\xe2\x96\x88", {0xFFDB}},
        {"\x1b\xc3\xa9", {0xFF82}}, // ESC before it: Alt and the character, as ever
        {"\x1b[115;3u", {0x1F00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        EXPECT_EQ(decode_all(c.bytes, true, program), c.codes);
        EXPECT_EQ(decode_bytewise(c.bytes, true, program), c.codes);
    }
    // A character pane that types them keeps them characters.
    EXPECT_EQ(decode_all("\xc3\xb3\xc3\xa9"), (Codes{0xFFA2, 0xFF82}));
    EXPECT_EQ(decode_all("\xf3", false), Codes{0xFFA2});
}

// rxvt's Shift+F1 and Shift+F2 send what its F11 and F12 send; xterm's F11 and F12 stay.
TEST(Decoder, RxvtShiftedF1AndF2) {
    Terminal rxvt = plain;
    rxvt.rxvt = true;
    EXPECT_EQ(decode_all("\x1b[23~\x1b[24~", true, rxvt), (Codes{0x5400, 0x5500}));
    EXPECT_EQ(decode_all("\x1b[25~\x1b[23$\x1b[24^", true, rxvt), (Codes{0x5600, 0x8500, 0x8600}));
    EXPECT_EQ(decode_all("\x1b[23~\x1b[24~"), (Codes{0x8500, 0x8600}));
    EXPECT_EQ(decode_all("\x1b[24;2~", true, rxvt), Codes{0x8600}) << "xterm's Shift+F12";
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
        {"\x1b[3$", {true, 0x2E, 0x53, 0, control_flag::shift}},
        {"\x1b[2@", {true, 0x2D, 0x52, 0, control_flag::left_ctrl | control_flag::shift}},
        {"\x1b[6^", {true, 0x22, 0x51, 0, control_flag::left_ctrl}},
        {"\x1b[25~", {true, 0x72, 0x3D, 0, control_flag::shift}},
        {"\x1bOa", {true, 0x26, 0x48, 0, control_flag::left_ctrl}},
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

// Random terminal traffic that is no key by construction: the key forms with a field past
// its range or fields past the form's, strings with key bytes inside, mouse reports, cursor
// reports and 8-bit sequences. None may type anything, least of all a command that changes
// the file or ends the session (Alt+S, Alt+X, Del, Ins, Ctrl+V, Ctrl+X, Esc...).
class RandomTraffic {
  public:
    explicit RandomTraffic(uint32_t seed) : rng(seed) {}

    // One input; *utf8 says how it is read.
    std::string next(bool* utf8) {
        *utf8 = pick(2) == 0;
        switch (pick(5)) {
        case 0:
            return key_form_past_range();
        case 1:
            return string(*utf8);
        case 2:
            return mouse_report();
        case 3:
            return cursor_report();
        default:
            return eight_bit_key(*utf8);
        }
    }

  private:
    uint32_t pick(uint32_t n) { return static_cast<uint32_t>(rng() % n); }

    std::string number(uint32_t low, uint32_t high) {
        return std::to_string(low + pick(high - low + 1));
    }

    // At least nine digits: past every field's range.
    std::string huge() {
        std::string digits(1, static_cast<char>('1' + pick(9)));
        for (uint32_t i = 8 + pick(22); i > 0; --i) digits += static_cast<char>('0' + pick(10));
        return digits;
    }

    struct Form {
        std::vector<std::string> fields;
        char final;
        size_t most_fields;
        size_t modifier; // which field is the modifier
    };

    std::string key_form_past_range() {
        static const Form forms[] = {
            {{"115", "3"}, 'u', 3, 1},       {{"120", "3"}, 'u', 3, 1},
            {{"118", "5"}, 'u', 3, 1},       {{"27", "1"}, 'u', 3, 1},
            {{"57426", "1"}, 'u', 3, 1},     {{"57425", "1"}, 'u', 3, 1},
            {{"27", "3", "115"}, '~', 3, 1}, {{"27", "5", "118"}, '~', 3, 1},
            {{"27", "5", "120"}, '~', 3, 1}, {{"3", "1"}, '~', 2, 1},
            {{"2", "1"}, '~', 2, 1},         {{"1", "3"}, 'A', 2, 1},
            {{"1", "2"}, 'P', 2, 1},
        };
        Form f = forms[pick(sizeof forms / sizeof forms[0])];
        switch (pick(3)) {
        case 0: // a field past its range
            f.fields[pick(static_cast<uint32_t>(f.fields.size()))] = huge();
            break;
        case 1: // a modifier above 1 + 255
            f.fields[f.modifier] = pick(2) ? number(257, 100000) : huge();
            break;
        default: // fields the form does not have
            while (f.fields.size() <= f.most_fields) f.fields.push_back(number(0, 300));
            break;
        }
        std::string s = "\x1b[";
        for (size_t i = 0; i < f.fields.size(); ++i) s += (i ? ";" : "") + f.fields[i];
        return s + f.final;
    }

    std::string string(bool utf8) {
        static const char introducers[] = "]PX^_";
        static const uint8_t c1[] = {0x9D, 0x90, 0x98, 0x9E, 0x9F};
        const uint32_t which = pick(5);
        std::string s = std::string("\x1b") + introducers[which];
        if (pick(3) == 0)
            s = utf8 ? std::string("\xc2") + static_cast<char>(c1[which])
                     : std::string(1, static_cast<char>(c1[which]));
        // The body: key bytes and sequences, but no terminator.
        static const char* pieces[] = {"s",     "x",           "\x16",         "\x18",
                                       "\x1b",  "\x1bs",       "\x1b[3~",      "\x1b[2~",
                                       "\x1bx", "\x1b[115;3u", "11;rgb:0/0/0", "1$r0m",
                                       "\x7f",  " ",           "\xe2\x80\x9c"};
        for (uint32_t i = pick(12); i > 0; --i) {
            std::string piece = pieces[pick(sizeof pieces / sizeof pieces[0])];
            if (piece == "\x1b") piece += static_cast<char>('0' + pick(40)); // never '\'
            if (!utf8 && piece == "\xe2\x80\x9c") piece = "\xe9";
            s += piece;
        }
        switch (pick(3)) {
        case 0:
            return s + "\x07";
        case 1:
            return s + "\x1b\\";
        default:
            return s + (utf8 ? "\xc2\x9c" : "\x9c");
        }
    }

    std::string mouse_report() {
        switch (pick(3)) {
        case 0: {
            std::string s = "\x1b[M";
            for (int i = 0; i < 3; ++i) s += static_cast<char>(0x20 + pick(0xE0));
            return s;
        }
        case 1:
            return "\x1b[<" + number(0, 127) + ";" + number(1, 5000) + ";" + number(1, 5000) +
                   (pick(2) ? "M" : "m");
        default:
            return "\x1b[" + number(32, 127) + ";" + number(1, 5000) + ";" + number(1, 5000) + "M";
        }
    }

    std::string cursor_report() {
        if (pick(2)) return "\x1b[" + number(2, 5000) + ";" + number(1, 5000) + "R";
        return "\x1b[1;" + (pick(2) ? number(17, 5000) : std::string("1")) + "R";
    }

    std::string eight_bit_key(bool utf8) {
        static const char* bodies[] = {"3~", "2~", "115;3u", "27;5;118~", "3;5~", "1;3P"};
        if (pick(4) == 0) return (utf8 ? std::string("\xc2\x8f") : std::string("\x8f")) + "S";
        std::string csi = utf8 && pick(2) ? "\xc2\x9b" : "\x9b";
        return csi + bodies[pick(sizeof bodies / sizeof bodies[0])];
    }

    std::mt19937 rng;
};

// SGR mouse reports (mode 1006) become mouse keys: the left button and the wheel only,
// at the cell they name counted from 0, Shift kept; nothing else is queued with them.
TEST(Decoder, SgrMouseReportsBecomeMouseKeys) {
    struct MouseCase {
        const char* bytes;
        MouseAction action;
        uint16_t row;
        uint16_t col;
        bool shift;
    };
    const MouseCase cases[] = {
        {"\x1b[<0;10;5M", MouseAction::press, 4, 9, false},
        {"\x1b[<0;10;5m", MouseAction::release, 4, 9, false},
        {"\x1b[<32;1;1M", MouseAction::drag, 0, 0, false},
        {"\x1b[<4;300;200M", MouseAction::press, 199, 299, true},
        {"\x1b[<36;7;8M", MouseAction::drag, 7, 6, true},
        {"\x1b[<64;3;2M", MouseAction::wheel_up, 1, 2, false},
        {"\x1b[<65;3;2M", MouseAction::wheel_down, 1, 2, false},
        {"\x1b\x1b[<0;2;3M", MouseAction::press, 2, 1, false},
    };
    for (const MouseCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        for (bool bytewise : {false, true}) {
            posix_keys::Decoder d;
            const std::string bytes = std::string(c.bytes) + "q";
            if (bytewise) {
                for (char ch : bytes) d.feed(reinterpret_cast<const uint8_t*>(&ch), 1);
            } else {
                d.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
            }
            d.finish();
            key_queue& kb = the_keyboard();
            kb.reset();
            KeyEvent events[4];
            const int n = d.take(events, 4);
            for (int i = 0; i < n; ++i) kb.accept(events[i]);
            Key key;
            ASSERT_TRUE(kb.take(&key));
            EXPECT_EQ(key.code, key::mouse);
            EXPECT_EQ(key.mouse, c.action);
            EXPECT_EQ(key.row, c.row);
            EXPECT_EQ(key.col, c.col);
            EXPECT_EQ(key.shifted(), c.shift);
            ASSERT_TRUE(kb.take(&key));
            EXPECT_EQ(key.code, 'q');
            EXPECT_FALSE(kb.take(&key));
        }
    }
}

TEST(Decoder, RandomTrafficOutsideTheTablesTypesNothing) {
    constexpr uint32_t seed = 20261225;
    RandomTraffic traffic(seed);
    std::mt19937 splits(seed);
    int failures = 0;
    for (int i = 0; i < 200000 && failures < 10; ++i) {
        bool utf8 = true;
        const std::string bytes = traffic.next(&utf8);
        // Half the inputs as the program's terminal reads them.
        const Terminal& t = i % 2 ? program : plain;
        // Whole, then in pieces as reads may bring it.
        Codes whole = decode_all(bytes, utf8, t);
        posix_keys::Decoder d = decoder_for(utf8, t);
        for (size_t pos = 0; pos < bytes.size();) {
            size_t piece = 1 + splits() % 6;
            if (piece > bytes.size() - pos) piece = bytes.size() - pos;
            d.feed(reinterpret_cast<const uint8_t*>(bytes.data() + pos), piece);
            pos += piece;
        }
        d.finish();
        Codes pieces = codes_of(d);
        if (!whole.empty() || !pieces.empty()) {
            ++failures;
            ADD_FAILURE() << "seed " << seed << ", input " << i << ": "
                          << testing::PrintToString(bytes) << (utf8 ? " (UTF-8)" : " (Latin-1)")
                          << " typed " << testing::PrintToString(whole.empty() ? pieces : whole);
        }
    }
}

} // namespace
