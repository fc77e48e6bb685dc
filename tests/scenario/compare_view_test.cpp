/*
 * Opens pairs of files in the editor, sends it keys and reads the drawn screen back to check the
 * split page: the edited file above, a row with the other file's name, the compared file below.
 * Expected text and colours are worked out from the byte vectors the test wrote, or from the
 * document's current bytes after edits. In a window of 25 rows the halves have 11 and 12 rows, so
 * the lower one shows a row of offsets that the upper one lacks. The byte under the cursor has its
 * own colour, so checks of the upper half leave it out or move the cursor away first. The last
 * tests start the comparison from the command line instead of the name box.
 */
#include "scenario/compare_helpers.h"
#include "scenario/fileops_helpers.h"

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "config/attributes.h"
#include "console/keyboard.h"

namespace {

using namespace compare_view;
using fileops::answer_count;
using fileops::answer_name;

TEST(CompareColour, DiffersFromEveryOtherColourOfThePageAndKeepsTheForeground) {
    // The colours are shared by the whole program, so the test starts from the reset ones and not
    // from what an earlier test may have left.
    reset_attribute_block();
    const uint8_t* a = attribute_block();
    for (int i : {attr::normal_hex, attr::normal_ascii, attr::change_hex, attr::change_ascii}) {
        const uint8_t d = difference_attr(a[i]);
        // An attribute holds the foreground in its low four bits and the ground in its high four.
        // The foreground must survive, so that a changed byte can still be told from an unchanged
        // one inside a difference.
        EXPECT_EQ(d & 0x0F, a[i] & 0x0F) << i;
        for (int other :
             {attr::normal_hex, attr::normal_ascii, attr::change_hex, attr::change_ascii,
              attr::cursor_hex, attr::cursor_ascii, attr::block_hex, attr::block_ascii})
            EXPECT_NE(d >> 4, a[other] >> 4) << i << " against " << other;
        EXPECT_NE(d, bookmark_attr(a[i]));
    }
    // A magenta foreground would vanish on the magenta ground.
    EXPECT_EQ(difference_attr(0x15), 0x5F);
    // 0xD is foreground 5 with the bright bit set, so it is replaced by 0xF just as 5 is; ground 1
    // becomes ground 5 in both cases.
    EXPECT_EQ(difference_attr(0x1D), 0x5F);
}

TEST_F(CompareView, BothHalvesTheNameRowAndTheDifferencesOfAShorterComparedFile) {
    std::vector<uint8_t> mine = pattern_bytes(100);
    std::vector<uint8_t> theirs(mine.begin(), mine.begin() + 90);
    // Flipping all the bits makes a different byte whatever the pattern holds at that place.
    theirs[5] ^= 0xFF;
    theirs[47] = 'x';
    write_file(dir->file("other.bin"), theirs);
    ASSERT_EQ(Open(mine), 0);
    const memdev::Frame before = Screen();

    Compare("other.bin");
    ASSERT_NE(ed->Compared(), nullptr);
    const memdev::Frame f = Screen();
    EXPECT_EQ(ed->view.PageRows(), upper_rows);
    // The upper half is the page as it was, row for row.
    for (int r = 0; r < upper_rows; ++r) EXPECT_EQ(f.text(r), before.text(r)) << r;
    // The name and size take 21 columns, so 59 blanks fill the row to 80.
    EXPECT_EQ(f.text(name_row), " other.bin (90 bytes)" + std::string(59, ' '));
    for (int c = 0; c < 80; ++c)
        EXPECT_EQ(f.at(name_row, c).attr, attribute_block()[attr::status_bar]) << c;
    // The lower half: the other file from the same top, its last row short, then blanks.
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(f.text(lower_top + r, 0, 60),
                  hex_row(theirs, static_cast<size_t>(r) * per_row, per_row))
            << r;
    // 90 bytes are four full rows of 20 and then 10 bytes, which take 30 columns of digits; the
    // rest of that row must be blank.
    EXPECT_EQ(f.text(lower_top + 4, 0, 30), hex_row(theirs, 80, 10));
    EXPECT_EQ(f.text(lower_top + 4, 30, 30), std::string(30, ' '));
    EXPECT_EQ(f.text(lower_top + 5), std::string(80, ' '));
    // Offset 47 is row 2, byte 7, so its character stands seven columns into the character area.
    EXPECT_EQ(f.at(lower_top + 2, char_col + 7).ch, 'x');
    EXPECT_EQ(f.text(24, 0, 28), before.text(24, 0, 28)) << "the status bar is the edited file's";

    for (int pos = 0; pos < 120; ++pos) {
        // 5 and 47 differ; 90 to 99 are the edited file's only; 100 is past both.
        const bool differs = pos == 5 || pos == 47 || (pos >= 90 && pos < 100);
        // The cursor is on offset 0 and covers any difference colour in the upper half; the lower
        // half has no cursor there, so it is checked from 0.
        if (pos != 0) {
            EXPECT_EQ(Differs(f, 0, pos), differs) << "upper " << pos;
        }
        EXPECT_EQ(Differs(f, lower_top, pos), differs) << "lower " << pos;
    }
    // The cursor keeps its colour; the separators between the digits keep theirs.
    EXPECT_EQ(f.at(0, 0).attr, attribute_block()[attr::cursor_hex]);
    // Byte 5 has its digits in columns 15 and 16, so column 17 is the gap after it and stays in
    // the normal colour although the byte differs.
    EXPECT_EQ(f.at(0, 17).attr, normal_hex);
    EXPECT_EQ(f.at(lower_top, 17).attr, normal_hex);
}

TEST_F(CompareView, ALongerComparedFileShowsItsRestAsDifferences) {
    std::vector<uint8_t> mine = pattern_bytes(50);
    std::vector<uint8_t> theirs = pattern_bytes(70);
    write_file(dir->file("longer.bin"), theirs);
    ASSERT_EQ(Open(mine), 0);
    Compare("longer.bin");
    const memdev::Frame f = Screen();
    EXPECT_EQ(f.text(name_row, 0, 23), " longer.bin (70 bytes) ");
    // Row 2 starts at offset 40 and crosses the edited file's end at 50, so the lower row is full
    // while the upper one stops after ten bytes.
    EXPECT_EQ(f.text(lower_top + 2, 0, 60), hex_row(theirs, 40, 20));
    EXPECT_EQ(f.text(lower_top + 3, 0, 30), hex_row(theirs, 60, 10));
    EXPECT_EQ(f.text(lower_top + 4), std::string(80, ' '));
    for (int pos = 0; pos < 80; ++pos) {
        const bool differs = pos >= 50 && pos < 70;
        if (pos != 0) {
            EXPECT_EQ(Differs(f, 0, pos), differs) << "upper " << pos;
        }
        EXPECT_EQ(Differs(f, lower_top, pos), differs) << "lower " << pos;
    }
    // Past its end the edited file shows blanks, marked where only the other has bytes.
    EXPECT_EQ(f.text(2, 30, 30), std::string(30, ' '));
}

TEST_F(CompareView, TheHalvesScrollTogetherAndTheLowerRowPastTheUpperIsCompared) {
    std::vector<uint8_t> mine = pattern_bytes(4000);
    std::vector<uint8_t> theirs = mine;
    // A difference in every row, also in the lower half's last row, which lies past the
    // upper half's rows.
    for (size_t i = 0; i < theirs.size(); i += 13) theirs[i] ^= 1;
    write_file(dir->file("other.bin"), theirs);
    ASSERT_EQ(Open(mine), 0);
    Compare("other.bin");
    // Takes the top offset from the view at each call, so the same check serves wherever the last
    // movement left the page. Both halves are expected to start at that one offset.
    const auto check_page = [&](const char* when) {
        SCOPED_TRACE(when);
        const memdev::Frame f = Screen();
        const size_t t = static_cast<size_t>(ed->view.Top());
        for (int r = 0; r < upper_rows; ++r)
            EXPECT_EQ(f.text(r, 0, 60), hex_row(mine, t + static_cast<size_t>(r) * per_row, 20));
        for (int r = 0; r < 12; ++r)
            EXPECT_EQ(f.text(lower_top + r, 0, 60),
                      hex_row(theirs, t + static_cast<size_t>(r) * per_row, 20));
        // Covers 12 rows, 240 positions. The last 20 exist only in the lower half, but their
        // colours still depend on the edited file's bytes, which the upper half does not show.
        for (int pos = 0; pos < 12 * per_row; ++pos) {
            const size_t o = t + static_cast<size_t>(pos);
            if (pos < upper_rows * per_row && o != ed->CursorOffset()) {
                EXPECT_EQ(Differs(f, 0, pos), mine[o] != theirs[o]) << o;
            }
            EXPECT_EQ(Differs(f, lower_top, pos), mine[o] != theirs[o]) << o;
        }
    };
    check_page("at the start");
    ed->GotoOffset(2005);
    Press(key::home);
    check_page("after the jump");
    Keys({key::page_down});
    check_page("a page down");
    Keys({key::page_up, key::page_up});
    check_page("two pages up");
    const file_offset top = ed->view.Top();
    // Eleven steps down leave an eleven-row page whichever row the cursor starts on, so the page
    // has to scroll.
    for (int i = 0; i < upper_rows; ++i) Press(key::down);
    EXPECT_GT(ed->view.Top(), top);
    check_page("past the upper half's last row");
    // The file's last page: the lower half's rows past the end are blank in both files.
    Keys({key::ctrl_page_down});
    // Makes sure that the end of the file lies within the lower half; otherwise the cell looked at
    // below would be outside it.
    ASSERT_GT(ed->view.Top() + 12 * per_row, 4000u);
    const memdev::Frame f = Screen();
    // The first position past the end, counted from the top. With a top of 3780 it would be 220,
    // which is row 11, column 0, the lower half's last row.
    const int last = static_cast<int>(4000 - ed->view.Top());
    EXPECT_FALSE(Differs(f, lower_top, last));
    EXPECT_EQ(f.text(lower_top + last / per_row, 3 * (last % per_row), 3), "   ");
    // The cursor stays in the upper half, the page's rows are its rows.
    EXPECT_LT(ed->view.CursorRow(), upper_rows);
}

TEST_F(CompareView, AnEditInTheUpperHalfMakesAndTakesAwayADifference) {
    std::vector<uint8_t> mine(60, 0x10);
    std::vector<uint8_t> theirs = mine;
    theirs[1] = 0x41;
    write_file(dir->file("other.bin"), theirs);
    ASSERT_EQ(Open(mine), 0);
    Compare("other.bin");
    const uint8_t change_hex = attribute_block()[attr::change_hex];
    const uint8_t change_ascii = attribute_block()[attr::change_ascii];
    EXPECT_FALSE(Differs(Screen(), lower_top, 0));
    EXPECT_TRUE(Differs(Screen(), 0, 1));

    // 0x10 -> 0x7e at offset 0: a pending change that differs, in both halves.
    Keys({'7', 'e'});
    // The second digit completes the byte and moves the cursor on, so offset 0 no longer has the
    // cursor's colour and can be checked in the upper half.
    ASSERT_EQ(ed->CursorOffset(), 1u);
    memdev::Frame f = Screen();
    EXPECT_EQ(f.text(0, 0, 2), "7e");
    EXPECT_EQ(f.text(lower_top, 0, 2), "10");
    // The changed byte's own colours are passed as the base here, since the difference colour is
    // made from the colour the byte would otherwise have. The lower half shows the compared file,
    // so its base stays the normal one.
    EXPECT_TRUE(Differs(f, 0, 0, change_hex, change_ascii));
    EXPECT_TRUE(Differs(f, lower_top, 0));

    // 0x10 -> 0x41 at offset 1: now as in the other file, no difference left there.
    Keys({'4', '1'});
    f = Screen();
    // Offset 1 has its digits at column 3. It must show the plain change colour: still a pending
    // change, but no longer a difference.
    EXPECT_EQ(f.at(0, 3).attr, change_hex);
    EXPECT_EQ(f.at(0, char_col + 1).attr, change_ascii);
    EXPECT_FALSE(Differs(f, lower_top, 1));

    // Both taken back: offset 0 the same again, offset 1 differing again.
    Keys({key::backspace, key::backspace});
    ASSERT_EQ(ed->CursorOffset(), 0u);
    f = Screen();
    // The cursor is back on offset 0, so these two checks use the lower half.
    EXPECT_FALSE(Differs(f, lower_top, 0));
    EXPECT_TRUE(Differs(f, lower_top, 1));
    EXPECT_EQ(Disk(), mine);
}

// Random typing, inserts, deletes, cuts, pastes, undo, redo and movement while comparing:
// after each, both halves show the bytes the files hold at the page's offsets, and the
// differences where they differ, never bytes or colours from before the edit.
TEST_F(CompareView, LengthEditsWhileComparingLeaveNoStaleByteOrColour) {
    // A fixed seed gives the same steps at each run, so a failure can be repeated from the step
    // number in its trace.
    constexpr unsigned seed = 2606;
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    const std::vector<uint8_t> theirs = pattern_bytes(1500);
    std::vector<uint8_t> mine = theirs;
    for (size_t i = 0; i < mine.size(); i += 37) mine[i] ^= 0x5a;
    write_file(dir->file("other.bin"), theirs);
    write_file(dir->file("clip.bin"), {1, 2, 3, 4, 5, 6, 7});
    ASSERT_EQ(Open(mine), 0);
    Compare("other.bin");
    ASSERT_NE(ed->Compared(), nullptr);
    const int lower_rows = 12;
    int cuts = 0;
    for (int step = 0; step < 150; ++step) {
        // Twelve values for ten branches: 10 and 11 share the default with its moves to the right,
        // so that edits land at varying offsets.
        const unsigned what = random() % 12;
        switch (what) {
        case 0:
            // Elements in braces are evaluated from left to right, so the high digit always takes
            // the first random number and the sequence does not depend on the compiler.
            Keys({static_cast<uint16_t>("0123456789abcdef"[random() % 16]),
                  static_cast<uint16_t>("0123456789abcdef"[random() % 16])});
            break;
        case 1:
            // The answer, 1 to 30, is queued before the key is pressed, because the box reads it
            // while the key is being handled.
            answer_count(std::to_string(1 + random() % 30));
            Press(key::ins);
            break;
        case 2:
            Press(key::alt_d);
            break;
        case 3: {
            const file_offset at = ed->CursorOffset();
            // With bytes changed a cut asks to save them first: typing goes on instead.
            if (at + 5 >= ed->Doc().Size() || ed->Doc().ChangeCount() != 0) break;
            fileops::mark(*ed, at, at + random() % 25);
            // The counter gives each cut a new file name, so no cut meets the file of an earlier
            // one.
            answer_name("cut" + std::to_string(cuts++) + ".bin");
            Press(key::ctrl_x);
            break;
        }
        case 4:
            // Skipped while bytes are changed, as the cut is: a question about saving would take
            // the queued name as its answer.
            if (ed->Doc().ChangeCount() != 0) break;
            answer_name("clip.bin");
            Press(key::ctrl_v);
            break;
        case 5:
            Press(key::alt_z);
            break;
        case 6:
            Press(key::alt_y);
            break;
        case 7:
            Press(random() % 2 ? key::page_down : key::page_up);
            break;
        case 8:
            Press(random() % 2 ? key::down : key::up);
            break;
        case 9:
            Press(random() % 2 ? key::ctrl_page_down : key::ctrl_page_up);
            break;
        default:
            // The start value is drawn once, so this is 0 to 6 steps and one random number however
            // many steps follow.
            for (unsigned i = random() % 7; i > 0; --i) Press(key::right);
            break;
        }
        SCOPED_TRACE("step " + std::to_string(step) + ", action " + std::to_string(what));
        // What the edited file holds now, pending changes and length edits included.
        const size_t top = static_cast<size_t>(ed->view.Top());
        const size_t span = static_cast<size_t>(lower_rows * per_row);
        std::vector<uint8_t> shown(span);
        // The buffer is filled at its full size first and then cut to the number of bytes
        // returned, which is less than 240 when the page reaches past the end.
        shown.resize(ed->Doc().ShownBytes(top, shown.data(), span));
        const memdev::Frame f = Screen();
        for (int pos = 0; pos < static_cast<int>(span); ++pos) {
            const size_t o = top + static_cast<size_t>(pos);
            const bool here = static_cast<size_t>(pos) < shown.size();
            const bool there = o < theirs.size();
            // True where just one file has a byte, or where both do and the bytes are unequal;
            // past both ends it is false. The order also guards the indexing: when the right side
            // reads the two bytes, both are known to exist.
            const bool differs = here != there || (here && shown[pos] != theirs[o]);
            const int row = lower_top + pos / per_row, col = pos % per_row;
            char text[3] = "  ";
            if (there) std::snprintf(text, sizeof text, "%02x", theirs[o]);
            ASSERT_EQ(f.text(row, 3 * col, 2), text) << "lower half, offset " << o;
            ASSERT_EQ(Differs(f, lower_top, pos), differs) << "lower half, offset " << o;
            // From position 220 on there is no upper row to compare with; reading on would look at
            // the name row.
            if (pos >= upper_rows * per_row) continue;
            if (here)
                std::snprintf(text, sizeof text, "%02x", shown[pos]);
            else
                std::snprintf(text, sizeof text, "  ");
            ASSERT_EQ(f.text(pos / per_row, 3 * col, 2), text) << "upper half, offset " << o;
        }
        // An ASSERT inside a called helper returns from that helper only. This ends the test at
        // the step that failed, before later steps bury the cause.
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(memdev::find_frame("Would you like to save"), nullptr) << "every answer taken";
}

TEST_F(CompareView, AltOAgainEndsItAndThePageIsAsBefore) {
    std::vector<uint8_t> mine = pattern_bytes(3000);
    std::vector<uint8_t> theirs = mine;
    theirs[30] = 0;
    write_file(dir->file("other.bin"), theirs);
    for (Layout layout : {Layout::plain, Layout::offsets16, Layout::offsets32}) {
        SCOPED_TRACE(static_cast<int>(layout));
        ASSERT_EQ(Open(mine, 140, 25), 0);
        while (ed->layout != layout) Press(key::alt_v);
        // Leaves the cursor away from the start of both the file and its row, so that a return to
        // offset 0 would show up in the comparison of the two screens.
        Keys({key::page_down, key::down, key::down, key::right});
        const memdev::Frame before = Screen();
        Compare("other.bin");
        ASSERT_NE(ed->Compared(), nullptr);
        EXPECT_TRUE(Screen().contains(" other.bin (3000 bytes)"));
        Press(key::alt_o);
        EXPECT_EQ(ed->Compared(), nullptr);
        const memdev::Frame after = Screen();
        EXPECT_EQ(ed->view.PageRows(), 24);
        for (int r = 0; r < 25; ++r) {
            EXPECT_EQ(after.text(r), before.text(r)) << r;
            // Equal text would not show a leftover colour from the name row or from a difference,
            // so the attributes are compared cell by cell too.
            for (int c = 0; c < 140; ++c)
                ASSERT_EQ(after.at(r, c).attr, before.at(r, c).attr) << r << "," << c;
        }
        ed->RestoreConsole();
    }
}

TEST_F(CompareView, TheLayoutsWithAnOffsetColumnShowTheOtherFilesOffsets) {
    std::vector<uint8_t> mine = pattern_bytes(300);
    std::vector<uint8_t> theirs = pattern_bytes(200);
    theirs[17] = 0;
    write_file(dir->file("other.bin"), theirs);
    ASSERT_EQ(Open(mine), 0);
    ed->NextLayout();
    ASSERT_EQ(ed->layout, Layout::offsets16);
    Compare("other.bin");
    const memdev::Frame f = Screen();
    EXPECT_EQ(f.text(0, 0, 10), "00000000  ");
    EXPECT_EQ(f.text(lower_top, 0, 10), "00000000  ");
    EXPECT_EQ(f.text(lower_top + 1, 0, 10), "00000010  ");
    // The lower half's twelfth row starts at 11 * 16 = 176, which is b0 in hex.
    EXPECT_EQ(f.text(lower_top + 12 - 1, 0, 10), "000000b0  ");
    // Byte 17: row 1, byte 1 of 16; digits from column 10, characters from 59.
    EXPECT_EQ(f.at(lower_top + 1, 13).attr, difference_attr(normal_hex));
    EXPECT_EQ(f.at(lower_top + 1, 59 + 1).attr, difference_attr(normal_ascii));
    EXPECT_EQ(f.at(1, 13).attr, difference_attr(normal_hex));
    EXPECT_EQ(f.at(lower_top + 1, 10).attr, normal_hex);
    // Past the other file's end its offsets are not shown.
    ed->GotoOffset(250);
    Press(key::home);
    const memdev::Frame end = Screen();
    const file_offset top = ed->view.Top();
    for (int r = 0; r < 12; ++r) {
        const file_offset row = top + static_cast<file_offset>(r) * 16;
        char text[16];
        std::snprintf(text, sizeof text, "%08llx  ", static_cast<unsigned long long>(row));
        // The offset is shown if the row's first byte exists. A row at 192 still holds eight of
        // the 200 bytes and has its offset; one at 208 is blank.
        EXPECT_EQ(end.text(lower_top + r, 0, 10), row < 200 ? text : std::string(10, ' ')) << r;
    }
}

TEST_F(CompareView, AResizeSplitsTheNewPageAndKeepsTheCursorsByte) {
    std::vector<uint8_t> mine = pattern_bytes(5000);
    std::vector<uint8_t> theirs = mine;
    theirs[1234] ^= 0x80;
    write_file(dir->file("other.bin"), theirs);
    ASSERT_EQ(Open(mine), 0);
    Compare("other.bin");
    ed->GotoOffset(1234);
    Press(key::home);
    // Keeps the cursor near byte 1234 but not on it, where its colour would hide the difference.
    // With rows starting at multiples of 20, Home goes to 1220 and six steps lead to 1226.
    Keys({key::right, key::right, key::right, key::right, key::right, key::right});
    const file_offset at = ed->CursorOffset();
    for (const auto& [rows, upper] :
         std::vector<std::pair<int, int>>{{40, 19}, {12, 5}, {25, 11}}) {
        SCOPED_TRACE(rows);
        memdev::resize_window(80, rows);
        ASSERT_TRUE(ed->FollowWindow());
        ed->Render();
        // The status bar and the name row are taken off and the rest is halved, rounding down: 40
        // rows give 38 / 2 = 19, 12 give 5, and 25 give 11 with the odd row going to the lower
        // half.
        EXPECT_EQ(ed->view.PageRows(), upper);
        EXPECT_EQ(ed->CursorOffset(), at);
        EXPECT_LT(ed->view.CursorRow(), upper);
        const memdev::Frame f = Screen();
        EXPECT_EQ(f.text(upper, 0, 23), " other.bin (5000 bytes)");
        // The top may move at each resize to keep the cursor visible, so the difference's place is
        // worked out again from it.
        const int pos = static_cast<int>(1234 - ed->view.Top());
        EXPECT_TRUE(Differs(f, upper + 1, pos));
        EXPECT_TRUE(Differs(f, 0, pos));
    }
}

TEST_F(CompareView, AWindowTooLowForTwoHalvesKeepsOnePageWithTheDifferences) {
    std::vector<uint8_t> mine = pattern_bytes(400);
    std::vector<uint8_t> theirs = mine;
    theirs[2] ^= 1;
    write_file(dir->file("other.bin"), theirs);
    // Here upper is the number of rows the cursor can move in. Unsplit, that is the window less
    // its status bar: 5 rows leave 4, 3 leave 2, 2 leave 1.
    struct Case {
        int rows;
        int upper;
        bool split;
    };
    // 6 rows: two rows a half around the name row; 5 rows cannot hold that.
    for (const Case c :
         {Case{6, 2, true}, Case{5, 4, false}, Case{3, 2, false}, Case{2, 1, false}}) {
        SCOPED_TRACE(c.rows);
        ASSERT_EQ(Open(mine, 80, c.rows), 0);
        Compare("other.bin");
        ASSERT_NE(ed->Compared(), nullptr);
        EXPECT_EQ(ed->view.PageRows(), c.upper);
        const memdev::Frame f = memdev::on_window(Screen());
        EXPECT_EQ(f.contains(" other.bin (400 bytes)"), c.split);
        // Holds for the unsplit windows as well: the comparison goes on there and marks the edited
        // file's bytes, although the other file is not shown.
        EXPECT_TRUE(Differs(f, 0, 2));
        EXPECT_FALSE(Differs(f, 0, 3));
        if (c.split) {
            EXPECT_TRUE(Differs(f, c.upper + 1, 2));
            EXPECT_FALSE(Differs(f, c.upper + 1, 3));
            EXPECT_EQ(f.text(c.upper + 1, 0, 60), hex_row(theirs, 0, 20));
        }
        // The movements keep to the page's rows.
        Keys({key::down, key::down, key::down, key::down, key::page_down});
        // Four steps down are enough to run past the last row of the tallest page here, which has
        // four rows.
        EXPECT_LT(ed->view.CursorRow(), c.upper);
        ed->RestoreConsole();
    }
}

TEST_F(CompareView, TheEditedFileAndAMissingFileAreRefusedInTheBoxsWords) {
    std::vector<uint8_t> mine = pattern_bytes(100);
    ASSERT_EQ(Open(mine), 0);
    const memdev::Frame before = Screen();
    struct Case {
        const char* name;
        const char* line;
    };
    // The second spelling differs as text but leads to the same file, so comparing the names as
    // typed would not be enough to refuse it.
    const Case cases[] = {
        {"data.bin", "Unable to compare a file with itself"},
        {"./data.bin", "Unable to compare a file with itself"},
        {"missing.bin", "Unable to open this file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        memdev::clear_frames();
        Compare(c.name, {key::enter});
        EXPECT_EQ(ed->Compared(), nullptr);
        const memdev::Frame* told = memdev::find_frame(c.line);
        ASSERT_NE(told, nullptr);
        EXPECT_TRUE(told->contains("Compare"));
        EXPECT_EQ(memdev::pending(), 0u);
        EXPECT_EQ(ed->view.PageRows(), 24);
        const memdev::Frame after = Screen();
        for (int r = 0; r < 25; ++r) EXPECT_EQ(after.text(r), before.text(r)) << r;
    }
    // Esc in the name box compares nothing.
    Answer({key::esc});
    // The Esc is already queued at this point, since the name box opens and closes within this key
    // press.
    Press(key::alt_o);
    EXPECT_EQ(ed->Compared(), nullptr);
    EXPECT_EQ(Disk(), mine);
}

TEST_F(CompareAtStart, TheFirstPageIsSplit) {
    std::vector<uint8_t> theirs = pattern_bytes(100);
    theirs[3] = 0;
    write_file(dir->file("other.bin"), theirs);
    // Covers both switch characters and both letter cases. The plain form comes again at the end,
    // after the other runs.
    for (const char* arg : {"-cother.bin", "/Cother.bin", "-cnone", "-cother.bin"}) {
        SCOPED_TRACE(arg);
        std::string told;
        // A switch given twice takes its last value.
        std::vector<std::string> args = {arg};
        // There is no file called none in the folder, so the run can succeed only if the first
        // value is dropped without being opened.
        if (std::string(arg) == "-cnone") args.push_back("-cother.bin");
        ASSERT_TRUE(Run(args, &told));
        EXPECT_EQ(told, "");
        ASSERT_NE(ed->Compared(), nullptr);
        EXPECT_EQ(ed->view.PageRows(), upper_rows);
        const memdev::Frame f = Screen();
        EXPECT_EQ(f.text(name_row, 0, 22), " other.bin (100 bytes)");
        EXPECT_TRUE(Differs(f, lower_top, 3));
        EXPECT_EQ(f.text(lower_top, 0, 60), hex_row(theirs, 0, 20));
        ed->RestoreConsole();
    }
}

TEST_F(CompareAtStart, ARefusedFileIsToldAndTheFileIsNotOpened) {
    struct Case {
        const char* arg;
        const char* told;
    };
    const Case cases[] = {
        {"-cdata.bin", "data.bin: Unable to compare a file with itself\n"},
        {"-cmissing.bin", "missing.bin: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arg);
        std::string told;
        EXPECT_FALSE(Run({c.arg}, &told));
        // The whole text is compared, so a second message or a missing line end would fail as
        // well.
        EXPECT_EQ(told, c.told);
        EXPECT_EQ(ed->Compared(), nullptr);
        EXPECT_FALSE(ed->console_taken);
    }
    // An empty name waits for the box, which the program opens over the first page.
    std::string told;
    EXPECT_TRUE(Run({"-c"}, &told));
    EXPECT_EQ(ed->Compared(), nullptr);
    // 24 rows are the full page of a 25-row window, so nothing has been split yet.
    EXPECT_EQ(ed->view.PageRows(), 24);
}

} // namespace
