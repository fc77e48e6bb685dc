/*
 * Checks the search towards the start of the file: which match it picks, how it crosses block
 * edges, and how it ends on Esc or when the file shrinks. A test opens a file, sets the string,
 * places the cursor and presses Shift-F4, then reads the cursor and the recorded frames. Keys
 * queued beforehand are taken by the search itself or by the box it opens.
 */
#include <cstring>
#include <string>

#include "console/keyboard.h"
#include "scenario/fileops_helpers.h"
#include "scenario/search_helpers.h"

namespace {

using fileops::shorten_elsewhere;
using fileops::Shortening;
using SearchBack = SearchTest;

TEST_F(SearchBack, FindsTheNearestStartBeforeTheCursor) {
    // From a cursor at c, the first block holds the starts c - 64997 ... c - 1 of a
    // four-byte string; the filler is its last byte, so every position ends a partial match.
    struct Case {
        const char* name;
        file_offset cursor;
        file_offset at;
    };
    // A block of 65000 bytes has 65000 - 4 + 1 = 64997 starts. From 150000 the first block reaches
    // down to 85003 and the second to 20006, and each of these edges is tried with the start just
    // below it. The match at 4998 covers 4998 to 5001, so it may run over the cursor as long as it
    // starts before it.
    const Case cases[] = {
        {"the file's first byte", 199999, 0},
        {"right before the cursor", 5000, 4999},
        {"overlapping the cursor", 5000, 4998},
        {"lowest start of the first block", 150000, 150000 - 64997},
        {"across the first block's start", 150000, 150000 - 64998},
        {"lowest start of the second block", 150000, 150000 - 2 * 64997},
        {"across the second block's start", 150000, 150000 - 2 * 64997 - 1},
        {"from the end position, the last four bytes", 200000, 199996},
    };
    // Mapped in the usual windows, in windows smaller than the file, and read in blocks.
    for (uint64_t window : {uint64_t{64} << 20, uint64_t{100000}, uint64_t{0}})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", window " + std::to_string(window));
            ASSERT_EQ(Open(with(std::vector<uint8_t>(200000, 'Z'), c.at, "WXYZ")), 0);
            ed->search_window = window;
            SetString("WXYZ");
            ed->GotoOffset(c.cursor);
            Press(key::shift_f4);
            EXPECT_EQ(ed->CursorOffset(), c.at);
            EXPECT_FALSE(NotFoundShown());
            ed->RestoreConsole();
            memdev::clear_frames();
        }
}

TEST_F(SearchBack, RepeatedWalksTowardsTheStartAndStops) {
    std::vector<uint8_t> bytes(100000, '.');
    for (size_t at : {10, 70000, 99990}) bytes = with(bytes, at, "key");
    ASSERT_EQ(Open(bytes), 0);
    SetString("key");
    ed->GotoOffset(99990);
    Press(key::shift_f4);
    EXPECT_EQ(ed->CursorOffset(), 70000u) << "the occurrence under the cursor is skipped";
    Press(key::shift_f4);
    EXPECT_EQ(ed->CursorOffset(), 10u);
    Answer({key::enter});
    Press(key::shift_f4);
    EXPECT_TRUE(NotFoundShown()) << "none before the cursor; no wrap to the end";
    EXPECT_EQ(ed->CursorOffset(), 10u);
}

TEST_F(SearchBack, SeesPendingChangesAndTheCaseRule) {
    std::vector<uint8_t> bytes = with(std::vector<uint8_t>(300, 0), 20, "ABC");
    ASSERT_EQ(Open(bytes), 0);
    ed->GotoOffset(150);
    // Tab moves to the character pane, so a, b and c are typed as text at 150 to 152 and not as
    // hex digits.
    Keys({key::tab, 'a', 'b', 'c'});
    ed->GotoOffset(21);
    Press('x'); // the B on disk becomes x
    ed->GotoOffset(299);
    SetString("ABC");
    Answer({key::enter});
    Press(key::shift_f4);
    EXPECT_TRUE(NotFoundShown()) << "abc typed is not ABC, and the ABC on disk is spoilt";
    ed->SetIgnoreCase(true);
    Press(key::shift_f4);
    EXPECT_EQ(ed->CursorOffset(), 150u);
    EXPECT_EQ(Disk(), bytes);
}

TEST_F(SearchBack, WithoutAStringTheBoxComesFirst) {
    ASSERT_EQ(Open(with(std::vector<uint8_t>(100, 0), 30, "Q")), 0);
    ed->GotoOffset(90);
    // The box starts in its hex field, which does not take Q, so Tab comes first.
    Answer({key::tab, 'Q', key::enter});
    Press(key::shift_f4);
    EXPECT_NE(memdev::find_frame("Search For:"), nullptr);
    EXPECT_EQ(ed->CursorOffset(), 30u);
}

TEST_F(SearchBack, EscStopsALongSearch) {
    ASSERT_EQ(Open(with(std::vector<uint8_t>(300000, 0), 100, "end")), 0);
    SetString("end");
    ed->GotoOffset(299999);
    // Keys are checked between blocks, and the match at 100 is several blocks below the cursor.
    // Esc therefore ends the search before it gets there, and Enter is left for the box that
    // follows.
    Answer({key::esc, key::enter});
    Press(key::shift_f4);
    EXPECT_TRUE(NotFoundShown());
    EXPECT_EQ(ed->CursorOffset(), 299999u);

    Answer({'x'});
    Press(key::shift_f4);
    EXPECT_EQ(ed->CursorOffset(), 100u) << "other keys are dropped";
    EXPECT_EQ(the_keyboard().poll(), 0);
}

TEST_F(SearchBack, AFileShortenedUnderTheSearchEndsItAndIsMeasuredAgain) {
    ASSERT_EQ(Open(std::vector<uint8_t>(8 << 20, 'W')), 0);
    // Zeros, which a hole could hold: the search reads the pages above the new end.
    ed->SetSearchBytes(std::vector<uint8_t>(4, 0));
    ed->FileEnd();
    Shortening s{path, 100000, 0, 3};
    memdev::on_input_check(shorten_elsewhere, &s);
    Press(key::shift_f4);
    // The hook holds a pointer to the local s, so it is taken out before s goes away.
    memdev::on_input_check(nullptr, nullptr);
    // The count has to pass 3, or the search ended too early for the results below to say anything
    // about a shortened file.
    ASSERT_GT(s.checks, s.at_check);
    EXPECT_TRUE(NotFoundShown());
    EXPECT_EQ(ed->Doc().Size(), 100000u) << "the editor measured the file again";
    EXPECT_LE(ed->CursorOffset(), 100000u);
}

} // namespace
