/*
 * Checks the forward search from the keys down to the byte matcher: the search box and its two
 * entry fields, the repeat key, block edges, pending changes and the case rule. The editor tests
 * set a string directly or type it into the box, press a key and read the cursor, the string and
 * the recorded frames. The matcher tests compare results with a plain byte-by-byte loop on
 * generated data. Frames pile up until they are cleared, so a test that looks for a box twice has
 * to clear them in between.
 */
#include "scenario/search_helpers.h"

#include <cstring>
#include <string>

#include "console/keyboard.h"
#include "editor/search/find_bytes.h"

namespace {

// The search box on 80 x 25: 40 x 17, centred.
constexpr int box_top = 4;
// Centred means (80 - 40) / 2 = 20 here and (25 - 17) / 2 = 4 for the top row.
constexpr int box_left = 20;
constexpr int char_row = box_top + 3;
constexpr int hex_row = box_top + 5;
// In the hex rows byte k of a row starts at field_left + 3 * k; in the character row it is at
// field_left + k.
constexpr int field_left = box_left + 3;

class Search : public SearchTest {
  protected:
    // Built from the range and not from a C string, so zero bytes in the search string are kept.
    std::string String() const {
        const std::span<const uint8_t> bytes = ed->SearchBytes();
        return std::string(bytes.begin(), bytes.end());
    }
    // The last frame that showed the search box, as the user saw it before its last key.
    memdev::Frame BoxFrame() const {
        const memdev::Frame* f = memdev::find_frame("Search For:");
        // An ASSERT would not compile in a function that returns a value, so a missing box is
        // recorded as a failure and an empty frame goes back in place of a null dereference.
        EXPECT_NE(f, nullptr);
        return f ? *f : memdev::Frame{};
    }
};

TEST_F(Search, TheCursorsByteIsNeverACandidate) {
    ASSERT_EQ(Open(with(with(std::vector<uint8_t>(100, '.'), 10, "ABC"), 50, "ABC")), 0);
    SetString("ABC");
    ed->GotoOffset(10);
    Press(key::f4);
    EXPECT_EQ(ed->CursorOffset(), 50u) << "the occurrence under the cursor is skipped";
    EXPECT_FALSE(NotFoundShown());

    Answer({key::enter});
    Press(key::f4);
    EXPECT_TRUE(NotFoundShown()) << "the only later occurrence starts at the cursor";
    EXPECT_EQ(ed->CursorOffset(), 50u);
}

TEST_F(Search, NeverWrapsAround) {
    ASSERT_EQ(Open(with(std::vector<uint8_t>(100, 0), 5, "key")), 0);
    SetString("key");
    ed->GotoOffset(6);
    Answer({key::enter});
    // Ctrl-L runs the search here as F4 does elsewhere. The match at 5 lies just behind the
    // cursor, so only a wrap could find it.
    Press(key::ctrl_l);
    EXPECT_TRUE(NotFoundShown());
    EXPECT_EQ(ed->CursorOffset(), 6u);
    EXPECT_FALSE(Screen().contains("String Not Found")) << "the box is gone again";
}

TEST_F(Search, FindsMatchesAtAndAcrossBlockEdges) {
    // Blocks start at the cursor, then every 65000 - 4 + 1 bytes; the filler is the
    // string's first byte, so every position starts a partial match.
    struct Case {
        const char* name;
        file_offset cursor;
        file_offset at;
    };
    // With four bytes a block of 65000 has starts 0 to 64996, so the next block begins at 64997
    // and the third at 129994. A match at 64998 ends at 65001, past the first block's last byte
    // 64999, and is found only because blocks overlap by three bytes. From cursor 1000 the same
    // edge moves to 1000 + 64997 = 65997.
    const Case cases[] = {
        {"last candidate of the first block", 0, 64996},
        {"first position of the second block", 0, 64997},
        {"across the first block's end", 0, 64998},
        {"first position of the third block", 0, 129994},
        {"blocks counted from a later cursor", 1000, 65997},
        {"straddling from a later cursor", 1000, 65998},
        {"the file's last four bytes", 0, 199996},
        {"right after the cursor", 777, 778},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Open(with(std::vector<uint8_t>(200000, 'W'), c.at, "WXYZ")), 0);
        SetString("WXYZ");
        ed->GotoOffset(c.cursor);
        Press(key::f4);
        EXPECT_EQ(ed->CursorOffset(), c.at);
        EXPECT_FALSE(NotFoundShown());
        EXPECT_EQ(ed->view.Marking(), 0) << "nothing is marked";
        ed->RestoreConsole();
    }
}

TEST_F(Search, SeesUnsavedChangesAsShown) {
    std::vector<uint8_t> bytes = with(std::vector<uint8_t>(300, 0), 10, "ABC");
    ASSERT_EQ(Open(bytes), 0);
    ed->GotoOffset(150);
    Keys({key::tab, 'A', 'B', 'C'});
    ed->GotoOffset(11);
    Press('x'); // the B on disk becomes x
    ed->GotoOffset(0);
    SetString("ABC");
    Press(key::f4);
    EXPECT_EQ(ed->CursorOffset(), 150u) << "the changed bytes are found, the spoilt ones not";
    EXPECT_EQ(Disk(), bytes) << "nothing was saved";
    // Three typed letters and the x make four pending changes; the search must neither save nor
    // drop them.
    EXPECT_EQ(ed->Doc().ChangeCount(), 4);
}

TEST_F(Search, IgnoringCaseFoldsOnlyAsciiLetters) {
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        std::vector<uint8_t> string;
        int ignore_case;
        long found; // -1: not found
    };
    // The files start with a filler byte because the cursor stands at 0 and that byte is never a
    // candidate. The pairs 0xE4 and 0xC4, [ and {, @ and ` differ by 0x20 just as a and A do, so
    // folding by that bit alone would wrongly match them.
    const std::vector<Case> cases = {
        {"abc finds ABC", {'-', 'x', 'A', 'B', 'C'}, {'a', 'b', 'c'}, 1, 2},
        {"abc finds aBc", {'-', 'a', 'B', 'c'}, {'a', 'b', 'c'}, 1, 1},
        {"ABC finds abc", {'-', '-', 'a', 'b', 'c'}, {'A', 'B', 'C'}, 1, 2},
        {"case sensitive by default", {'-', 'A', 'B', 'C'}, {'a', 'b', 'c'}, 0, -1},
        {"0xE4 is not 0xC4", {'-', 0xC4, 0xC4}, {0xE4}, 1, -1},
        {"[ is not {", {'-', '{'}, {'['}, 1, -1},
        {"@ is not `", {'-', '`'}, {'@'}, 1, -1},
        {"digits stay exact", {'-', '1', 'a', '2'}, {'1', 'A', '2'}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Open(c.file), 0);
        SetString(c.string);
        ed->SetIgnoreCase(c.ignore_case);
        // Enter is queued only where the not-found box will open to take it.
        if (c.found < 0) Answer({key::enter});
        Press(key::f4);
        EXPECT_EQ(NotFoundShown(), c.found < 0);
        EXPECT_EQ(ed->CursorOffset(), c.found < 0 ? 0u : static_cast<file_offset>(c.found));
        ed->RestoreConsole();
        // NotFoundShown looks through the recorded frames, so a box from one case would make the
        // next case, which may find its string, fail.
        memdev::clear_frames();
    }
}

TEST(FindBytes, AgreesWithTheByteByByteRule) {
    // A small alphabet with letters of both cases gives many near misses; half the strings
    // are cut from the data itself, with their case flipped.
    const uint8_t alphabet[] = {'a', 'A', 'b', 'B', 0xE1, 0xC1, '[', '{', 0};
    // The fixed seed makes a failing round repeatable. The arithmetic wraps modulo 2^32, and the
    // upper half is used because the low bits of such a generator repeat after short periods;
    // next() therefore gives 0 to 65535.
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    // Flipping bit 0x20 turns a (0x61) into A (0x41) and back; other bytes stay as they are, since
    // for them the bit is not a matter of case.
    auto flip = [](uint8_t b) {
        return static_cast<uint8_t>((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') ? b ^ 0x20
                                                                                     : b);
    };
    for (int round = 0; round < 20000; ++round) {
        const size_t n = next() % 300;
        // Lengths run from 1 to 36 in every third round and from 1 to 4 otherwise. The string is
        // never empty but can be longer than the data, which may have no bytes at all; the answer
        // is then -1.
        const size_t len = 1 + (round % 3 == 0 ? next() % 36 : next() % 4);
        std::vector<uint8_t> hay(n), needle(len);
        for (auto& b : hay) b = alphabet[next() % sizeof alphabet];
        for (auto& b : needle) b = alphabet[next() % sizeof alphabet];
        // The test n >= len comes first because n - len is unsigned and would wrap. With it, from
        // + k stays inside the data, and a string as long as the data gives from = 0.
        if (n >= len && next() % 2) {
            const size_t from = next() % (n - len + 1);
            // About one byte in four has its case flipped. With folding the string still matches
            // where it was cut; without it a flipped letter spoils that place and leaves a near
            // miss.
            for (size_t k = 0; k < len; ++k)
                needle[k] = next() % 4 ? hay[from + k] : flip(hay[from + k]);
        }
        const bool fold = next() % 2;
        auto folded = [fold](uint8_t b) { return fold && b >= 'a' && b <= 'z' ? b - 32 : b; };
        ptrdiff_t expected = -1;
        // Written as i + len <= n so that a string longer than the data ends the loop at once; n -
        // len would wrap. The loop stops at the first match, the one the search has to report.
        for (size_t i = 0; i + len <= n && expected < 0; ++i) {
            size_t k = 0;
            while (k < len && folded(hay[i + k]) == folded(needle[k])) ++k;
            if (k == len) expected = static_cast<ptrdiff_t>(i);
        }
        ASSERT_EQ(find_bytes(hay.data(), n, needle.data(), len, fold), expected)
            << "round " << round;
        // Both versions are held against the plain loop and not against each other, so an error
        // they share would still show.
        ASSERT_EQ(find_bytes_generic(hay.data(), n, needle.data(), len, fold), expected)
            << "round " << round;
    }
}

// One matcher over many blocks of a two-letter alphabet: false candidates abound, so its
// filter moves while it goes, and every answer still follows the byte-by-byte rule.
TEST(FindBytes, AMatcherThatMovesItsFilterStaysExact) {
    uint32_t seed = 777;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    int moved = 0;
    for (int round = 0; round < 200; ++round) {
        const size_t len = 2 + next() % 20;
        const bool fold = round % 2;
        std::vector<uint8_t> needle(len);
        for (auto& b : needle) b = next() % 3 ? 'a' : 'B';
        Matcher m(needle.data(), len, fold);
        // The filter's starting positions are kept to tell at the end whether this matcher moved
        // them.
        const size_t p1 = m.FilterFirst(), p2 = m.FilterSecond();
        for (int block = 0; block < 8; ++block) {
            std::vector<uint8_t> hay(2000 + next() % 6000);
            // Seven times in eight the byte is a or A, otherwise one of the four letters. Since
            // the string is mostly a, many positions pass the filter and fail later.
            for (auto& b : hay) b = "aAbB"[next() % (next() % 8 ? 2 : 4)];
            ptrdiff_t expected = -1;
            for (size_t i = 0; i + len <= hay.size() && expected < 0; ++i) {
                size_t k = 0;
                auto f = [fold](uint8_t c) { return fold && c >= 'a' && c <= 'z' ? c - 32 : c; };
                while (k < len && f(hay[i + k]) == f(needle[k])) ++k;
                if (k == len) expected = static_cast<ptrdiff_t>(i);
            }
            // The two ways of searching take turns on one matcher, so each also starts from a
            // filter the other may have moved.
            ASSERT_EQ(block % 2 ? m.FindGeneric(hay.data(), hay.size())
                                : m.Find(hay.data(), hay.size()),
                      expected)
                << "round " << round << " block " << block;
        }
        // Adds one for each matcher whose filter ended elsewhere. Without the check below, the
        // test could pass with no filter ever having moved.
        moved += m.FilterFirst() != p1 || m.FilterSecond() != p2;
    }
    EXPECT_GT(moved, 0) << "the data should have made some matchers move their filter";
}

TEST_F(Search, HexEntryAppendsWholeBytes) {
    ASSERT_EQ(Open(std::vector<uint8_t>(100, 0)), 0);
    // 4 and 1 make 0x41, c and 3 make 0xC3; g, G, Up and F2 add nothing. The first Enter starts
    // the search, and the second closes the not-found box, as the file holds zeros only.
    Answer({'4', '1', 'g', key::up, key::f2, 'G', 'c', '3', key::enter, key::enter});
    Press(key::f3);
    EXPECT_EQ(String(), "A\xc3");
    memdev::Frame f = BoxFrame();
    EXPECT_EQ(f.at(char_row, field_left).ch, 'A');
    EXPECT_EQ(f.text(hex_row, field_left, 5), "41 c3");
    EXPECT_EQ(f.at(char_row, field_left).attr, 0x0E);
    EXPECT_EQ(f.at(hex_row, field_left).attr, 0x0E);
    EXPECT_EQ(f.cursor_row, hex_row);
    EXPECT_EQ(f.cursor_col, field_left + 6) << "on the next byte's first digit";
    EXPECT_EQ(f.cursor_size, 25);
}

// A letter the hex entry cannot take says where it goes, on the box's last row, until the
// next key; the string and the entry stay as they were.
TEST_F(Search, ARefusedHexKeyIsToldUntilTheNextKey) {
    ASSERT_EQ(Open(std::vector<uint8_t>(100, 0)), 0);
    // G comes between the two digits of 0x41 and L between those of 0x21, so the result A! shows
    // that a refused key leaves a half-typed byte alone. After Tab, q is an ordinary character.
    Answer({'4', 'G', '1', 0xFF82, '2', 'L', '1', key::tab, 'q', key::esc});
    Press(key::f3);
    EXPECT_EQ(String(), "A!q");
    int told = 0;
    // Each recorded frame with the box must show either the whole message or 20 blanks, so a
    // message left standing or half wiped fails here.
    for (const memdev::Frame& f : memdev::frames()) {
        if (!f.contains("Search For:")) continue;
        if (f.text(box_top + 15, box_left + 18, 20) == "Tab: character field")
            ++told;
        else
            EXPECT_EQ(f.text(box_top + 15, box_left + 18, 20), std::string(20, ' '));
    }
    EXPECT_EQ(told, 3) << "after G, the typed \x82 and L";
    EXPECT_FALSE(BoxFrame().contains("Tab: character field")) << "not in the character entry";
}

TEST_F(Search, BackspaceDropsAHalfTypedByte) {
    ASSERT_EQ(Open(std::vector<uint8_t>(100, 0)), 0);
    SetString("A");
    Answer({'4', key::backspace, key::esc});
    Press(key::f3);
    EXPECT_EQ(String(), "A") << "the string is unchanged";
    memdev::Frame f = BoxFrame();
    EXPECT_EQ(f.text(hex_row, field_left + 3, 2), "40") << "the dropped digit stays drawn";
    EXPECT_EQ(f.cursor_col, field_left + 3) << "back on that byte's first digit";

    // The string is still A from before. The dropped 4 changes nothing, 42 appends B, the first
    // Left removes B and the second removes A, and 61 then leaves a alone.
    Answer({'4', key::backspace, '4', '2', key::left, key::left, '6', '1', key::esc});
    Press(key::f3);
    EXPECT_EQ(String(), "a") << "Left deletes like Backspace";
    f = BoxFrame();
    EXPECT_EQ(f.text(hex_row, field_left, 8), "61      ") << "the removed pair is blank";
    EXPECT_EQ(f.text(char_row, field_left, 3), "a  ");
}

TEST_F(Search, CharacterEntryAndTab) {
    ASSERT_EQ(Open(std::vector<uint8_t>(100, 0)), 0);
    // Tab switches between the fields without touching the string: H and i as characters, 21 in
    // hex for the first !, then ! typed. The codes 0xFF80 and 0xFFE4 add nothing.
    Answer({key::tab, 'H', 'i', 0xFF80, 0xFFE4, key::tab, '2', '1', key::tab, '!', key::esc});
    Press(key::f3);
    EXPECT_EQ(String(), "Hi!!");
    memdev::Frame f = BoxFrame();
    EXPECT_EQ(f.text(char_row, field_left, 5), "Hi!! ");
    EXPECT_EQ(f.text(hex_row, field_left, 11), "48 69 21 21");
    EXPECT_EQ(f.cursor_row, char_row);
    EXPECT_EQ(f.cursor_col, field_left + 4);
    EXPECT_EQ(ed->view.pane(), Pane::ascii)
        << "the editor's cursor goes to the pane the box ended in";
    // The hex pane takes 20 bytes of three columns, so the first byte of the character pane is at
    // column 60.
    EXPECT_EQ(Screen().cursor_col, 60);
}

TEST_F(Search, AFullStringTakesNoMoreBytes) {
    ASSERT_EQ(Open(std::vector<uint8_t>(100, 0)), 0);
    // Ten digits and 26 letters make 36 bytes, the length at which the entry takes no more.
    SetString("0123456789abcdefghijklmnopqrstuvwxyz");
    ASSERT_EQ(ed->SearchBytes().size(), 36u);
    Answer({'x', '4', '1', key::esc});
    Press(key::f3);
    EXPECT_EQ(String(), "0123456789abcdefghijklmnopqrstuvwxyz");
    memdev::Frame f = BoxFrame();
    // Twelve bytes fit on a hex row, so the third row holds bytes 24 to 35, from o (6f) to z (7a).
    // The last pair ends at column 23 + 34 = 57, and the cursor waits behind it at 58.
    EXPECT_EQ(f.cursor_row, box_top + 7);
    EXPECT_EQ(f.cursor_col, box_left + 38);
    EXPECT_EQ(f.text(char_row, field_left, 36), "0123456789abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(f.text(box_top + 7, field_left, 35), "6f 70 71 72 73 74 75 76 77 78 79 7a");

    // The string is still full, so x is refused and Backspace removes the z that was there.
    Answer({key::tab, 'x', key::backspace, key::esc});
    Press(key::f3);
    EXPECT_EQ(ed->SearchBytes().size(), 35u);
    f = BoxFrame();
    // The removed pair stood at columns 56 and 57. The box ends at column 59, so wiping the pair
    // must not colour column 60, where the shadow begins.
    EXPECT_EQ(f.text(box_top + 7, field_left + 33, 6), "      ");
    EXPECT_EQ(f.at(box_top + 7, box_left + 40).attr, 0x00) << "the shadow is untouched";
}

TEST_F(Search, CaseAnswerToggles) {
    ASSERT_EQ(Open(std::vector<uint8_t>(100, 0)), 0);
    // Esc leaves the box without searching, yet the toggled answer is kept.
    Answer({key::alt_c, key::esc});
    Press(key::f3);
    EXPECT_TRUE(ed->IgnoresCase());
    const memdev::Frame* before = nullptr;
    for (const memdev::Frame& f : memdev::frames())
        if (f.contains("Search For:") && f.text(box_top + 11, box_left + 27, 3) == "Yes")
            before = &f;
    ASSERT_NE(before, nullptr) << "case sensitive at first";
    EXPECT_EQ(before->at(box_top + 11, box_left + 27).attr, 0x4E);
    memdev::Frame f = BoxFrame();
    EXPECT_EQ(f.text(box_top + 11, box_left + 10, 20), "Case Sensitive?: No ");
    // The answer starts at column 27 of the box and is three wide: No is padded with a blank so
    // that it covers the s of Yes, and that blank has the answer's colour too.
    EXPECT_EQ(f.at(box_top + 11, box_left + 29).attr, 0x4E);
}

TEST_F(Search, EscKeepsTheStringForRepeat) {
    ASSERT_EQ(Open(with(std::vector<uint8_t>(100, 0), 40, "ab")), 0);
    Answer({key::tab, 'a', 'b', key::esc});
    Press(key::f3);
    EXPECT_EQ(ed->CursorOffset(), 0u) << "Esc searches nothing";
    EXPECT_EQ(String(), "ab");
    // Drops the frames of the first box, so the check below sees only what F4 drew.
    memdev::clear_frames();
    Press(key::f4);
    EXPECT_EQ(ed->CursorOffset(), 40u);
    EXPECT_EQ(memdev::find_frame("Search For:"), nullptr) << "F4 skips the box";
}

TEST_F(Search, RepeatWithoutAStringOpensTheBox) {
    ASSERT_EQ(Open(with(std::vector<uint8_t>(100, 0), 30, "Q")), 0);
    Answer({key::enter});
    Press(key::f4);
    EXPECT_NE(memdev::find_frame("Search For:"), nullptr);
    EXPECT_FALSE(NotFoundShown()) << "Enter with an empty string searches nothing";

    Answer({key::tab, 'Q', key::enter});
    Press(key::f4);
    EXPECT_EQ(ed->CursorOffset(), 30u);
}

TEST_F(Search, NotFoundShowsZeroBytesAsSpaces) {
    ASSERT_EQ(Open(std::vector<uint8_t>(100, 0x11)), 0);
    // Given as bytes because the text overload measures with strlen and would stop at the first
    // zero.
    SetString(std::vector<uint8_t>{'A', 0, 0, 'B'});
    Answer({key::esc});
    Press(key::f4);
    const memdev::Frame* f = memdev::find_frame("String Not Found");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->contains(" A  B ")) << "Esc is the box's second key for OK";
    EXPECT_EQ(ed->CursorOffset(), 0u);
}

TEST_F(Search, EscStopsALongSearchAndOtherKeysAreDropped) {
    ASSERT_EQ(Open(with(std::vector<uint8_t>(300000, 0), 250000, "end")), 0);
    SetString("end");
    // The match at 250000 lies several blocks on and keys are checked between blocks, so Esc stops
    // the search before it gets there. Enter then answers the not-found box.
    Answer({key::esc, key::enter});
    Press(key::f4);
    EXPECT_TRUE(NotFoundShown());
    EXPECT_EQ(ed->CursorOffset(), 0u);

    Answer({'x'});
    Press(key::f4);
    EXPECT_EQ(ed->CursorOffset(), 250000u);
    EXPECT_EQ(the_keyboard().poll(), 0) << "the key was taken";
    EXPECT_EQ(ed->Doc().ChangeCount(), 0) << "the dropped key typed nothing";
}

} // namespace

// Data made of the string's own bytes lets every pair of filter bytes through at some
// positions; the matcher moves its filter to where those candidates fail, and still finds
// exactly what the byte-by-byte rule finds.
TEST(FindBytes, FilterMovesToTheByteThatTellsCandidatesApart) {
    const char pattern[] = "DEADBEEFdeadbeef";
    std::vector<uint8_t> hay(1 << 20);
    // The data repeats every 16 bytes and agrees with the string in the first 15; only f against e
    // at index 15 tells them apart. With folding this happens every 8 bytes, as both halves then
    // read the same.
    for (size_t i = 0; i < hay.size(); ++i) hay[i] = static_cast<uint8_t>(pattern[i % 16]);
    const char* needle = "DEADBEEFdeadbeee";
    std::memcpy(hay.data() + hay.size() - 100, needle, 16);
    for (bool fold : {false, true}) {
        SCOPED_TRACE(fold);
        Matcher m(reinterpret_cast<const uint8_t*>(needle), 16, fold);
        EXPECT_EQ(m.Find(hay.data(), hay.size()), static_cast<ptrdiff_t>(hay.size() - 100));
        EXPECT_TRUE(m.FilterFirst() == 15 || m.FilterSecond() == 15)
            << "the last byte is the only one that differs from the data";
        // A fresh matcher, since the first one has already moved its filter and would give the
        // generic search a head start.
        Matcher generic(reinterpret_cast<const uint8_t*>(needle), 16, fold);
        EXPECT_EQ(generic.FindGeneric(hay.data(), hay.size()),
                  static_cast<ptrdiff_t>(hay.size() - 100));
    }
    // Zeros with a 0x01 in the string: the 0x01 is one of the filter bytes from the start.
    const uint8_t zeros_and_one[4] = {0, 1, 0, 0};
    Matcher z(zeros_and_one, 4, false);
    EXPECT_TRUE(z.FilterFirst() == 1 || z.FilterSecond() == 1);
}

// The search over the file's mapped pages (in windows down to a single page, so that blocks
// start new windows), and over blocks read into a buffer, against the byte-by-byte rule on
// the bytes as shown: pending changes lie anywhere, in clusters and across block edges.
TEST_F(Search, MappedAndReadBlocksFollowTheRuleOverPendingChanges) {
    uint32_t seed = 4242;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    const uint8_t alphabet[] = {'a', 'b', 'A', 'B', 0};
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        std::vector<uint8_t> shown(100000 + next() % 150000);
        for (auto& b : shown) b = next() % 8 ? 'a' : alphabet[next() % sizeof alphabet];
        ASSERT_EQ(Open(shown), 0);
        const size_t changes = next() % 300;
        for (size_t k = 0; k < changes; ++k) {
            // Around the first block edges, in runs, or anywhere.
            size_t at = next() % 3 == 0 ? 64990 + next() % 40 + (next() % 3) * 64990
                                        : next() % shown.size();
            const size_t run = 1 + (next() % 4 == 0 ? next() % 50 : 0);
            // The bound cuts a run at the end of the data; a start beyond the end records nothing.
            for (size_t r = 0; r < run && at + r < shown.size(); ++r) {
                const uint8_t b = alphabet[next() % sizeof alphabet];
                // The old value is passed before shown is overwritten, and shown then follows the
                // editor. If the two drifted apart, the rule below would be applied to other bytes
                // than the search sees.
                ed->RecordChange(at + r, shown[at + r], b);
                shown[at + r] = b;
            }
        }
        const size_t len = 1 + (next() % 4 == 0 ? next() % 36 : next() % 6);
        std::vector<uint8_t> needle(len);
        const size_t from = next() % (shown.size() - len);
        // About one byte in three is drawn anew, so some strings occur where they were cut and
        // others only by chance or not at all.
        for (size_t k = 0; k < len; ++k)
            needle[k] = next() % 3 ? shown[from + k] : alphabet[next() % sizeof alphabet];
        SetString(needle);
        const bool fold = next() % 2;
        ed->SetIgnoreCase(fold);
        const file_offset cursor = next() % 2 ? 0 : next() % from;
        auto f = [fold](uint8_t c) { return fold && c >= 'a' && c <= 'z' ? c - 32 : c; };
        long expected = -1;
        // Starts one past the cursor, as the byte under it is never a candidate.
        for (size_t i = cursor + 1; i + len <= shown.size() && expected < 0; ++i) {
            size_t k = 0;
            while (k < len && f(shown[i + k]) == f(needle[k])) ++k;
            if (k == len) expected = static_cast<long>(i);
        }
        for (uint64_t window : {uint64_t{0}, uint64_t{1}, uint64_t{200000}, uint64_t{64} << 20}) {
            SCOPED_TRACE(window);
            ed->search_window = window;
            // FindString reads its start from at and puts the match there, so each window gets a
            // fresh copy of the cursor. It returns 0 when found, and called directly it needs no
            // answer queued for a box.
            file_offset at = cursor;
            const int result = ed->FindString(&at, ed->Doc().Stream());
            ASSERT_EQ(result == 0, expected >= 0);
            if (expected >= 0) {
                ASSERT_EQ(at, static_cast<file_offset>(expected));
            }
        }
        ed->RestoreConsole();
    }
}
