/*
 * Scenario tests of the second help page: its layout, turning between the pages, the hint on the
 * status row and running a command from its rows. Keys for the open box are queued first, and the
 * help key then runs the box until one of them closes it. What was shown on the way is read from
 * the recorded frames, and what remains from Screen() and the document. The title of page 1 is
 * also the beginning of page 2's title, so code that tells the pages apart must look for the
 * longer one first.
 */
#include "support/editor_fixture.h"

#include <string>

#include "console/keyboard.h"

namespace {

// The second help page is 74 x 18, centred on 80 x 25: top row 3, left column 3.
constexpr int help_top = 3;
// (80 - 74) / 2 = 3. Cell positions in the tests are relative to this corner, so a box of another
// width needs a new value here.
constexpr int help_2_left = 3;

using HelpMore = EditorTest;

// Searches the recorded frames, so it still finds the page after the box has closed; null if it
// was not shown.
const memdev::Frame* page_two() {
    return memdev::find_frame("Nibla/32 Help 2");
}

TEST_F(HelpMore, TheSecondPageListsTheKeysBeyondTheFirst) {
    ASSERT_EQ(Open(std::vector<uint8_t>(100, 0)), 0);
    Answer({key::esc});
    Press(key::shift_f1);
    const memdev::Frame* f = page_two();
    ASSERT_NE(f, nullptr);
    const int r = help_top, c = help_2_left;
    EXPECT_EQ(f->at(r, c).attr, 0x74) << "the title bar as the first page's";
    EXPECT_EQ(f->text(r + 2, c + 2, 8), " Alt+Z  ");
    EXPECT_EQ(f->text(r + 2, c + 13, 4), "Undo");
    EXPECT_EQ(f->text(r + 4, c + 13, 4), "Redo");
    EXPECT_EQ(f->text(r + 6, c + 2, 8), "Shft+F4 ");
    // Short enough for the right-hand column beside them.
    EXPECT_EQ(f->text(r + 6, c + 13, 13), "Search Back  ");
    EXPECT_EQ(f->text(r + 8, c + 13, 10), "Replace...");
    EXPECT_EQ(f->text(r + 10, c + 13, 13), "Inspector... ");
    EXPECT_EQ(f->text(r + 6, c + 38, 6), "Layout");
    EXPECT_EQ(f->text(r + 10, c + 38, 8), "Encoding");
    EXPECT_EQ(f->text(r + 2, c + 38, 11), "Help Page 1");
    EXPECT_EQ(f->text(r + 4, c + 52, 7), " Alt+B ");
    EXPECT_EQ(f->text(r + 4, c + 62, 11), "Bookmark...");
    EXPECT_EQ(f->text(r + 8, c + 62, 12), "Bookmarks...");
    EXPECT_EQ(f->text(r + 6, c + 52, 7), "   F6  ");
    EXPECT_EQ(f->text(r + 6, c + 62, 12), "Next Diff   ");
    EXPECT_EQ(f->text(r + 10, c + 52, 7), "Shft+F6");
    EXPECT_EQ(f->text(r + 10, c + 62, 12), "Prev Diff   ");
    EXPECT_EQ(f->text(r + 16, c + 43, 4), "Exit");
    EXPECT_EQ(f->text(r + 12, c + 62, 14), "Find Number...");
    EXPECT_EQ(f->text(r + 16, c + 62, 11), "Find All...");
    // The box covers columns c to c + 73, so c + 74 is the first cell to its right.
    EXPECT_EQ(f->at(r + 17, c + 74).attr, 0x00) << "its shadow";
    EXPECT_FALSE(Screen().contains("Nibla/32 Help")) << "Esc closed it";
}

TEST_F(HelpMore, PgDnAndPgUpTurnThePages) {
    ASSERT_EQ(Open(std::vector<uint8_t>(100, 0)), 0);
    // PgUp has no effect on page 1, the first PgDn turns to page 2, the second has no effect, PgUp
    // turns back and Esc closes.
    Answer({key::page_up, key::page_down, key::page_down, key::page_up, key::esc});
    EXPECT_EQ(Press(key::f1), 0);
    const auto& frames = memdev::frames();
    std::string pages;
    for (const memdev::Frame& f : frames) {
        const char page = f.contains("Nibla/32 Help 2") ? '2'
                          : f.contains("Nibla/32 Help") ? '1'
                                                        : 0;
        // Frames without a help title give 0 and are skipped, and repeats of a page are joined, so
        // the result does not depend on how often a page was drawn.
        if (page && (pages.empty() || pages.back() != page)) pages += page;
    }
    EXPECT_EQ(pages, "121") << "PgUp on the first page and PgDn on the second do nothing";
    EXPECT_FALSE(Screen().contains("Nibla/32 Help"));
    EXPECT_EQ(the_keyboard().poll(), 0);
}

// The first page's box is as it always was; the status row below the dimmed page names the
// keys of the second page, and only while the first page is open.
TEST_F(HelpMore, TheStatusRowTellsOfTheSecondPageWhileTheFirstIsOpen) {
    const std::string hint = "PgDn or Shift+F1 shows Help page 2";
    ASSERT_EQ(Open(std::vector<uint8_t>(100, 0)), 0);
    // Taken before the box opens, as the reference for the status row's text and colour during and
    // after help.
    const memdev::Frame before = Screen();
    Answer({key::shift_f1, key::page_up, key::f1, key::esc});
    EXPECT_EQ(Press(key::f1), 0);
    const memdev::Frame* first = memdev::find_frame("Nibla/32 Help");
    ASSERT_NE(first, nullptr);
    // The whole row is compared: one space, the 34 characters of the hint and 45 spaces. Anything
    // left of the usual status text would fail.
    EXPECT_EQ(first->text(24, 0, 80), " " + hint + std::string(80 - 1 - hint.size(), ' '));
    // The leading space, the first letter and the last padding cell must all have the undimmed
    // status colour, unlike row 23 above.
    for (int c : {0, 1, 79})
        EXPECT_EQ(first->at(24, c).attr, before.at(24, 0).attr) << "Status Bar, column " << c;
    EXPECT_EQ(first->at(23, 0).attr, 0x08) << "the page above stays dimmed";

    // 1: the first page, 2: the second, A: About; h: the hint on the status row.
    std::vector<std::string> seen;
    for (const memdev::Frame& f : memdev::frames()) {
        const char* now = f.contains("Nibla/32 Help 2")  ? "2"
                          : f.contains("Nibla/32 Help")  ? "1"
                          : f.contains("About Nibla/32") ? "A"
                                                         : nullptr;
        if (!now) continue;
        // The h is added to the page's tag, so a hint that stayed on under page 2 or About would
        // give "2h" or "Ah" and fail.
        const std::string tag = now + std::string(f.contains(hint) ? "h" : "");
        if (seen.empty() || seen.back() != tag) seen.push_back(tag);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"1h", "2", "1h", "A"}))
        << "Shift+F1 turned to the second page, PgUp back, F1 showed About";
    const memdev::Frame* second = page_two();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->text(24, 0, 80), before.text(24, 0, 80)) << "the status row, dimmed";
    EXPECT_EQ(second->at(24, 0).attr, 0x08);
    EXPECT_EQ(Screen().text(24, 0, 80), before.text(24, 0, 80)) << "restored after the box";
    EXPECT_EQ(Screen().at(24, 0).attr, before.at(24, 0).attr);
    EXPECT_EQ(the_keyboard().poll(), 0);
}

TEST_F(HelpMore, AKeyOnTheSecondPageRunsItsCommand) {
    ASSERT_EQ(Open(std::vector<uint8_t>(100, 0)), 0);
    // Two hex digits make one pending change, which gives Alt+Z something to undo.
    Press('4');
    Press('1');
    Answer({key::alt_z});
    Press(key::shift_f1);
    EXPECT_EQ(ed->Doc().ChangeCount(), 0) << "Alt+Z chosen in the box undid the byte";

    Answer({key::page_down, key::alt_i, key::esc});
    Press(key::f1);
    EXPECT_NE(memdev::find_frame("Data Inspector"), nullptr);
    EXPECT_FALSE(Screen().contains("Data Inspector"));

    // Unlike the other rows' keys, Alt+X is not passed on as a command; it ends the box just as
    // Esc does.
    Answer({key::alt_x});
    Press(key::shift_f1);
    EXPECT_FALSE(Screen().contains("Nibla/32 Help")) << "Alt+X closes only the box";
}

} // namespace
