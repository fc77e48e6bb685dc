/*
 * Checks how names and other outside text are made fit for display, so that no byte in them can
 * act on the terminal or hide what is really there. Tables of inputs run through escaped_text,
 * which spells such characters out, dotted_text, which puts dots for them, and glyph_text, which
 * converts to code page 437 bytes. The flag passed to each says whether the text is read as UTF-8;
 * locale_wants_utf8 derives that answer from the environment.
 */
#include "util/shown_text.h"

#include <gtest/gtest.h>

#include <string>

#include "console/cp437.h"
#include "support/editor_fixture.h"

namespace {

struct Case {
    const char* name;
    std::string text;
    std::string escaped_utf8;
    // One dot for each refused byte but one for a whole invisible character: the C1 pair c2 9b
    // gives two dots, U+202E gives one.
    std::string dotted_utf8;
    // Here each byte is judged alone: 80 to 9f are C1 controls and are escaped, a0 and above pass.
    // The euro sign e2 82 ac thus keeps its first and last byte and shows \x82 between them.
    std::string escaped_latin; // a locale that is not UTF-8
};

// Some literals are split after a hex escape because C++ takes every hex digit that follows into
// it: "\x9b2J" would read 9b2 as one value. The "neighbours" row holds characters just outside the
// refused ranges, such as U+200A and U+2010, to catch a range drawn too wide.
const Case cases[] = {
    {"plain", "data.bin", "data.bin", "data.bin", "data.bin"},
    {"letters beyond ASCII", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
     "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
     "caf\xc3\xa9 \xe2\\x82\xac \xf0\\x9f\\x98\\x80"},
    {"OSC 0 title", "\x1b]0;HACKED\x07", "\\x1b]0;HACKED\\x07", ".]0;HACKED.",
     "\\x1b]0;HACKED\\x07"},
    {"OSC 52 clipboard", "b\x1b]52;c;R0xPQg==\x07", "b\\x1b]52;c;R0xPQg==\\x07",
     "b.]52;c;R0xPQg==.", "b\\x1b]52;c;R0xPQg==\\x07"},
    {"CSI 2J", "\x1b[2J", "\\x1b[2J", ".[2J", "\\x1b[2J"},
    {"DCS", "\x1bPq#0\x1b\\", "\\x1bPq#0\\x1b\\", ".Pq#0.\\", "\\x1bPq#0\\x1b\\"},
    {"raw C1 CSI and OSC",
     "\x9b"
     "2J\x9d"
     "0;x",
     "\\x9b2J\\x9d0;x", ".2J.0;x", "\\x9b2J\\x9d0;x"},
    {"C1 encoded in UTF-8",
     "\xc2\x9b"
     "2J",
     "\\xc2\\x9b2J", "..2J",
     "\xc2\\x9b"
     "2J"},
    {"DEL, tab and newline", "a\x7f\t\n", "a\\x7f\\x09\\x0a", "a...", "a\\x7f\\x09\\x0a"},
    {"right-to-left override", "abc\xe2\x80\xaetxt.exe", "abc\\u202etxt.exe", "abc.txt.exe",
     "abc\xe2\\x80\xaetxt.exe"},
    {"zero-width space and joiner",
     "a\xe2\x80\x8b"
     "b\xe2\x80\x8d",
     "a\\u200bb\\u200d", "a.b.", "a\xe2\\x80\\x8bb\xe2\\x80\\x8d"},
    {"each bidirectional control",
     "\xe2\x80\x8e\xe2\x80\x8f\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad\xe2\x81\xa6\xe2"
     "\x81\xa7\xe2\x81\xa8\xe2\x81\xa9\xd8\x9c",
     "\\u200e\\u200f\\u202a\\u202b\\u202c\\u202d\\u2066\\u2067\\u2068\\u2069\\u061c", "...........",
     "\xe2\\x80\\x8e\xe2\\x80\\x8f\xe2\\x80\xaa\xe2\\x80\xab\xe2\\x80\xac\xe2\\x80\xad\xe2\\x81"
     "\xa6\xe2\\x81\xa7\xe2\\x81\xa8\xe2\\x81\xa9\xd8\\x9c"},
    {"word joiner, byte order mark, line and paragraph separators",
     "\xe2\x81\xa0\xef\xbb\xbf\xe2\x80\xa8\xe2\x80\xa9", "\\u2060\\ufeff\\u2028\\u2029", "....",
     "\xe2\\x81\xa0\xef\xbb\xbf\xe2\\x80\xa8\xe2\\x80\xa9"},
    {"their neighbours pass", "\xe2\x80\x8a\xe2\x80\x90\xe2\x80\xaf\xe2\x81\xa5\xef\xbb\xbe",
     "\xe2\x80\x8a\xe2\x80\x90\xe2\x80\xaf\xe2\x81\xa5\xef\xbb\xbe",
     "\xe2\x80\x8a\xe2\x80\x90\xe2\x80\xaf\xe2\x81\xa5\xef\xbb\xbe",
     "\xe2\\x80\\x8a\xe2\\x80\\x90\xe2\\x80\xaf\xe2\\x81\xa5\xef\xbb\xbe"},
    {"not UTF-8", "\xff\xc3(\xe2\x82 \xed\xa0\x80 \xc0\xaf",
     "\\xff\\xc3(\\xe2\\x82 \\xed\\xa0\\x80 \\xc0\\xaf", "..(.. ... ..",
     "\xff\xc3(\xe2\\x82 \xed\xa0\\x80 \xc0\xaf"},
};

TEST(ShownText, ControlBytesNeverPassRaw) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(escaped_text(c.text.c_str(), c.text.size(), true), c.escaped_utf8);
        // No length is passed here, unlike for escaped_text, so a row with an embedded NUL could
        // not be checked this way.
        EXPECT_EQ(dotted_text(c.text.c_str(), true), c.dotted_utf8);
        EXPECT_EQ(escaped_text(c.text.c_str(), c.text.size(), false), c.escaped_latin);
    }
}

// Names on the page, the status bar and in boxes reach the terminal as code page 437
// glyphs, one for each byte: no byte shows as an invisible character there.
TEST(ShownText, NoCodePage437GlyphIsAnInvisibleCharacter) {
    const char* const invisible[] = {"\xd8\x9c",     "\xe2\x80\x8b", "\xe2\x80\x8c", "\xe2\x80\x8d",
                                     "\xe2\x80\x8e", "\xe2\x80\x8f", "\xe2\x80\xa8", "\xe2\x80\xa9",
                                     "\xe2\x80\xaa", "\xe2\x80\xab", "\xe2\x80\xac", "\xe2\x80\xad",
                                     "\xe2\x80\xae", "\xe2\x81\xa0", "\xe2\x81\xa6", "\xe2\x81\xa7",
                                     "\xe2\x81\xa8", "\xe2\x81\xa9", "\xef\xbb\xbf"};
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never
    // end.
    for (int ch = 0; ch < 256; ++ch) {
        const std::string glyph = cp437::utf8(static_cast<uint8_t>(ch));
        for (const char* character : invisible) EXPECT_NE(glyph, character) << "byte " << ch;
        // A glyph that comes back unchanged holds no control byte either: were byte 1b mapped to
        // itself, it would return as \x1b.
        EXPECT_EQ(escaped_text(glyph.c_str(), glyph.size(), true), glyph) << "byte " << ch;
    }
}

TEST(ShownText, TheLocaleDecidesWhatIsUtf8) {
    // Each is put back as it was when the test ends.
    const ScopedEnv all("LC_ALL", nullptr), ctype("LC_CTYPE", nullptr), lang("LANG", nullptr);
    EXPECT_FALSE(locale_wants_utf8());
    set_env("LANG", "en_US.UTF-8");
    EXPECT_TRUE(locale_wants_utf8());
    set_env("LC_CTYPE", "C");
    EXPECT_FALSE(locale_wants_utf8()) << "LC_CTYPE comes before LANG";
    // The earlier variables stay set, so this one has to win over LC_CTYPE=C. The spelling without
    // a hyphen, in lower case, counts as UTF-8 too.
    set_env("LC_ALL", "C.utf8");
    EXPECT_TRUE(locale_wants_utf8());
    EXPECT_EQ(escaped_text("\xc3\xa9\x1b"), "\xc3\xa9\\x1b");
}

// A name for the console's cells: in UTF-8 each character is one cell, its code page 437
// glyph or '?'; what is not UTF-8, and every name outside a UTF-8 locale, keeps its bytes.
TEST(ShownText, NamesShowTheirCharactersAsCodePage437Glyphs) {
    struct GlyphCase {
        const char* name;
        std::string text;
        // The result is in code page 437 bytes, no longer UTF-8: c3 bc becomes 81 and c3 a9
        // becomes 82, while c3 b8 has no glyph there and becomes '?'. Four bytes of one character
        // past the basic plane also give a single '?', which keeps one cell per character.
        std::string utf8;
        // Equal to the input in each row, the bidirectional control included.
        std::string latin;
    };
    const GlyphCase glyph_cases[] = {
        {"ASCII", "data.bin", "data.bin", "data.bin"},
        {"accents",
         "\xc3\xbcn\xc3\xaf"
         "c\xc3\xb8"
         "d\xc3\xa9.bin",
         "\x81n\x8b"
         "c?d\x82.bin",
         "\xc3\xbcn\xc3\xaf"
         "c\xc3\xb8"
         "d\xc3\xa9.bin"},
        {"box drawing and Greek", "\xe2\x95\x94\xce\xb1", "\xc9\xe0", "\xe2\x95\x94\xce\xb1"},
        {"a character past the basic plane",
         "a\xf0\x9f\x98\x80"
         "b",
         "a?b",
         "a\xf0\x9f\x98\x80"
         "b"},
        {"CJK", "\xe6\x97\xa5.txt", "?.txt", "\xe6\x97\xa5.txt"},
        {"control bytes stay bytes", "a\x1b[2Jb", "a\x1b[2Jb", "a\x1b[2Jb"},
        {"not UTF-8", "\xff\xc3(", "\xff\xc3(", "\xff\xc3("},
        {"a bidirectional control is named",
         "abc\xe2\x80\xae"
         "txt",
         "abc\\u202etxt",
         "abc\xe2\x80\xae"
         "txt"},
    };
    for (const GlyphCase& c : glyph_cases) {
        SCOPED_TRACE(c.name);
        // ESC stays a raw byte here, where escaped_text would spell it out: this result is meant
        // for cells, which draw a glyph for each byte, not for direct output.
        EXPECT_EQ(glyph_text(c.text.c_str(), true), c.utf8);
        EXPECT_EQ(glyph_text(c.text.c_str(), false), c.latin);
    }
}

} // namespace
