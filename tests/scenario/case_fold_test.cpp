#include "scenario/search_helpers.h"

#include <string>

#include "console/keyboard.h"
#include "editor/search/find_bytes.h"

// Ignoring case folds the letters the character pane shows, in its encoding: the string
// typed there is in that encoding, and so are the letters it must meet in the file.
namespace {

class FoldedSearch : public SearchTest {
  protected:
    std::vector<uint64_t> Offsets() const {
        std::vector<uint64_t> v;
        for (size_t i = 0; i < ed->Hits().Stored(); ++i) v.push_back(ed->Hits().At(i));
        return v;
    }
    std::vector<uint8_t> Shown() const {
        std::vector<uint8_t> bytes = Disk();
        ed->Doc().ApplyChanges(bytes.data(), 0, bytes.size());
        return bytes;
    }
};

// ASCII "AB" at 100, EBCDIC "AB" at 200, EBCDIC "ij" and "Sz" at 250 and 260 (the ends of
// its letter runs), and 0x61 at 300: ASCII a, EBCDIC /. 0x41 is an EBCDIC blank.
std::vector<uint8_t> letters_file() {
    std::vector<uint8_t> b(400, 0);
    b[100] = 0x41;
    b[101] = 0x42;
    b[200] = 0xC1;
    b[201] = 0xC2;
    b[250] = 0x89;
    b[251] = 0x91;
    b[260] = 0xE2;
    b[261] = 0xA9;
    b[300] = 0x61;
    return b;
}

int presses_for(Encoding encoding) {
    int n = 0;
    for (Encoding e = Encoding::cp437; e != encoding; e = next_encoding(e)) ++n;
    return n;
}

// Forwards, backwards, every hit and Replace's matching all find the one hit.
TEST_F(FoldedSearch, IgnoringCaseFoldsTheLettersOfTheEncodingShown) {
    struct Case {
        Encoding encoding;
        const char* typed;
        const char* replacement;
        uint64_t hit;
    };
    const Case cases[] = {
        {Encoding::cp437, "ab", "zz", 100},
        {Encoding::ascii, "aB", "zz", 100},
        {Encoding::latin1, "Ab", "zz", 100},
        {Encoding::ebcdic, "ab", "zz", 200},
        {Encoding::ebcdic, "aB", "zz", 200},
        {Encoding::ebcdic, "IJ", "zz", 250},
        {Encoding::ebcdic, "sZ", "zz", 260},
        // No letter in EBCDIC: it meets itself only, not the blank 0x41.
        {Encoding::ebcdic, "/", "z", 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(encoding_name(c.encoding)) + " " + c.typed);
        const std::vector<uint8_t> bytes = letters_file();
        ASSERT_EQ(Open(bytes), 0);
        for (int i = 0; i < presses_for(c.encoding); ++i) Press(key::alt_e);
        ASSERT_EQ(ed->encoding, c.encoding);
        ed->SetIgnoreCase(true);

        memdev::queue_key(key::tab);
        memdev::queue_text(c.typed);
        memdev::queue_key(key::enter);
        Press(key::f3);
        EXPECT_EQ(ed->CursorOffset(), c.hit) << "forwards";
        EXPECT_FALSE(NotFoundShown());

        ed->GotoOffset(bytes.size() - 1);
        Press(key::shift_f4);
        EXPECT_EQ(ed->CursorOffset(), c.hit) << "backwards";

        Answer({key::esc});
        Press(key::alt_a);
        EXPECT_EQ(Offsets(), std::vector<uint64_t>{c.hit}) << "every hit";
        Press(key::esc);

        // The box keeps the string; the editor is in the character pane since the search.
        ed->GotoOffset(0);
        memdev::queue_key(key::enter);
        memdev::queue_text(c.replacement);
        memdev::queue_keys({key::enter, 'a'});
        Press(key::alt_r);
        std::vector<uint8_t> expected = bytes;
        for (size_t k = 0; c.replacement[k]; ++k)
            expected[c.hit + k] = static_cast<uint8_t>(
                typed_byte(c.encoding, static_cast<uint8_t>(c.replacement[k])));
        EXPECT_EQ(Shown(), expected) << "replaced";
        ed->RestoreConsole();
        ed.reset();
    }
}

} // namespace

// Find All keeps its list while the string and the bytes stay: not past a change of the
// encoding, which changes which bytes are letters.
TEST_F(FoldedSearch, EveryHitIsFoundAgainInTheEncodingNowShown) {
    std::vector<uint8_t> bytes = letters_file();
    bytes[50] = 0x81;
    bytes[51] = 0x82;
    ASSERT_EQ(Open(bytes), 0);
    ed->SetIgnoreCase(true);
    SetString(std::vector<uint8_t>{0x81, 0x82});
    Answer({key::esc});
    Press(key::alt_a);
    EXPECT_EQ(Offsets(), std::vector<uint64_t>{50}) << "in code page 437 they are no letters";
    for (int i = 0; i < presses_for(Encoding::ebcdic); ++i) Press(key::alt_e);
    Answer({key::esc});
    Press(key::alt_a);
    EXPECT_EQ(Offsets(), (std::vector<uint64_t>{50, 200})) << "in EBCDIC they are a and b";
}

// Every byte against every byte, in each encoding: two bytes fold together exactly when
// the encoding's table shows them as one letter in either case.
TEST(CaseFoldMatch, EachEncodingFoldsExactlyItsOwnLetters) {
    auto letter = [](Encoding e, uint8_t b) {
        const uint8_t g = shown_glyph(e, b);
        if (g >= 'a' && g <= 'z') return g - 'a';
        if (g >= 'A' && g <= 'Z') return g - 'A';
        return -1;
    };
    // Every byte twice, the second time in another order, so that the wide paths see them.
    std::vector<uint8_t> hay;
    for (int b = 0; b < 256; ++b) hay.push_back(static_cast<uint8_t>(b));
    for (int b = 0; b < 256; ++b) hay.push_back(static_cast<uint8_t>(b * 97 + 13));
    for (Encoding e : {Encoding::cp437, Encoding::ascii, Encoding::latin1, Encoding::ebcdic}) {
        SCOPED_TRACE(encoding_name(e));
        int folded_pairs = 0;
        for (int n = 0; n < 256; ++n) {
            const uint8_t needle = static_cast<uint8_t>(n);
            std::vector<size_t> expected;
            for (size_t i = 0; i < hay.size(); ++i) {
                const bool same = hay[i] == needle || (letter(e, needle) >= 0 &&
                                                       letter(e, hay[i]) == letter(e, needle));
                if (same) expected.push_back(i);
            }
            folded_pairs += static_cast<int>(expected.size()) - 2;
            for (bool generic : {false, true}) {
                Matcher m(&needle, 1, case_fold(e, true));
                std::vector<size_t> found;
                for (size_t from = 0; from < hay.size();) {
                    const ptrdiff_t h = generic
                                            ? m.FindGeneric(hay.data() + from, hay.size() - from)
                                            : m.Find(hay.data() + from, hay.size() - from);
                    if (h < 0) break;
                    found.push_back(from + static_cast<size_t>(h));
                    from += static_cast<size_t>(h) + 1;
                }
                EXPECT_EQ(found, expected) << "byte " << n << (generic ? " generic" : "");
            }
        }
        // 26 letters, each byte of a pair meeting the other's two places.
        EXPECT_EQ(folded_pairs, 2 * 2 * 26);
    }
}
