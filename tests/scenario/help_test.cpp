/*
 * Scenario tests of the first help page, which is both a list of keys and a menu: a key listed
 * there closes the box and then runs as if pressed in the editor. Each test queues the keys for
 * the box, and for any box that follows it, before pressing F1. Recorded frames show which boxes
 * appeared and in what order, while Screen() shows what is left once they are gone. Several tests
 * also check that no queued key remains, since a leftover would mean that a box closed too early.
 */
#include "support/editor_fixture.h"

#include <cstring>
#include <string>

#include "console/keyboard.h"

namespace {

// The help box is 49 x 18, centred on 80 x 25: top row 3, left column 15.
constexpr int help_top = 3;
// (80 - 49) / 2 rounded down. The box's last column is therefore help_left + 48, and its shadow
// starts at help_left + 49.
constexpr int help_left = 15;

class Help : public EditorTest {
  protected:
    // Index of the last frame holding the text, or -1.
    static int LastFrameWith(const std::string& text) {
        const auto& frames = memdev::frames();
        // Counts down in a signed int so that the loop ends below 0; with no frames at all it
        // starts at -1 and returns -1.
        for (int i = static_cast<int>(frames.size()) - 1; i >= 0; --i)
            if (frames[static_cast<size_t>(i)].contains(text)) return i;
        return -1;
    }
    static int FirstFrameWith(const std::string& text) {
        const auto& frames = memdev::frames();
        for (size_t i = 0; i < frames.size(); ++i)
            if (frames[i].contains(text)) return static_cast<int>(i);
        return -1;
    }
    // poll() gives 0 when no key is waiting.
    static bool KeysAllTaken() { return the_keyboard().poll() == 0; }
};

TEST_F(Help, FixedBoxWithSixteenRows) {
    ASSERT_EQ(Open(std::vector<uint8_t>(100, 0)), 0);
    Answer({key::esc});
    EXPECT_EQ(Press(key::f1), 0);
    const memdev::Frame* f = memdev::find_frame("Nibla/32 Help");
    ASSERT_NE(f, nullptr);
    const int r = help_top, c = help_left;
    EXPECT_EQ(f->text(r + 2, c + 2, 8), "   F1   ");
    EXPECT_EQ(f->text(r + 2, c + 13, 8), "About...");
    EXPECT_EQ(f->text(r + 16, c + 2, 8), "  Tab   ");
    EXPECT_EQ(f->text(r + 16, c + 13, 16), "Toggle Hex/ASCII");
    EXPECT_EQ(f->text(r + 2, c + 28, 7), "  Ins  ");
    EXPECT_EQ(f->text(r + 2, c + 38, 9), "Insert...");
    // The arrows are compared by cell code because they are drawn with character codes outside
    // plain ASCII text.
    EXPECT_EQ(f->at(r + 4, c + 29).ch, 0x11) << "the backspace arrow";
    EXPECT_EQ(f->at(r + 4, c + 30).ch, 0xC4);
    EXPECT_EQ(f->text(r + 4, c + 31, 4), " BS ");
    EXPECT_EQ(f->text(r + 6, c + 28, 5), "Shft+");
    EXPECT_EQ(f->at(r + 6, c + 33).ch, 0x12);
    EXPECT_EQ(f->at(r + 6, c + 34).ch, 0x1D);
    EXPECT_EQ(f->text(r + 16, c + 31, 9), "Esc/Alt+X");
    EXPECT_EQ(f->text(r + 16, c + 43, 4), "Exit");
    EXPECT_EQ(f->at(r + 17, c + 48).attr, 0x4F) << "the box's last cell";
    EXPECT_EQ(f->at(r + 17, c + 49).attr, 0x00) << "its shadow";
    // The shadow also runs along the row below the box; one row further down only the dimming is
    // left.
    EXPECT_EQ(f->at(r + 18, c + 2).attr, 0x00);
    EXPECT_EQ(f->at(r + 19, c + 2).attr, 0x08) << "the dimmed screen below";
}

TEST_F(Help, EscAndAltXCloseOnlyTheHelpBox) {
    for (uint16_t k : {key::esc, key::alt_x}) {
        SCOPED_TRACE(k);
        ASSERT_EQ(Open(std::vector<uint8_t>(100, 0)), 0);
        Answer({k});
        EXPECT_EQ(Press(key::f1), 0) << "the editor goes on";
        EXPECT_EQ(memdev::find_frame("Confirm Exit"), nullptr);
        EXPECT_FALSE(Screen().contains("Nibla/32 Help"));
        EXPECT_EQ(Screen().at(0, 3).attr, 0x17) << "the screen is restored";
        EXPECT_EQ(Screen().at(0, 0).attr, 0x4F);
        // Each round opens the editor anew, so the console is given back before the next Open.
        ed->RestoreConsole();
    }
}

TEST_F(Help, F1ShowsAboutAndEscReturnsToTheEditor) {
    ASSERT_EQ(Open(std::vector<uint8_t>(100, 0)), 0);
    // The first F1 turns help into About. About ignores x, Enter and the second F1, and Esc closes
    // it.
    Answer({key::f1, 'x', key::enter, key::f1, key::esc});
    EXPECT_EQ(Press(key::f1), 0);
    const int about = LastFrameWith("About Nibla/32");
    ASSERT_GE(about, 0);
    const memdev::Frame& f = memdev::frames()[static_cast<size_t>(about)];
    // 0xFE is the single cell code of the mark before the name. The space after it also ends the
    // hex escape, which would otherwise take in any hex digits that followed.
    EXPECT_TRUE(f.contains(" \xfe Nibla/32 "));
    EXPECT_TRUE(f.contains("Release 1.2 Build 809"));
    EXPECT_TRUE(f.contains("Return to Nibla/32"));
    EXPECT_FALSE(f.contains("Nibla/32 Help")) << "one box at a time";
    // Comparing the last help frame with the first About frame proves that the two did not
    // alternate.
    EXPECT_LT(LastFrameWith("Nibla/32 Help"), FirstFrameWith("About Nibla/32"))
        << "the help box does not come back";
    EXPECT_TRUE(KeysAllTaken()) << "About took every key up to its Esc";
    EXPECT_FALSE(Screen().contains("About Nibla/32"));
    EXPECT_EQ(Screen().at(0, 3).attr, 0x17);
}

TEST_F(Help, RowsRunTheirCommandAfterTheBoxHasGone) {
    struct Case {
        const char* name;
        uint16_t key;
        const char* shows;
    };
    const Case cases[] = {
        {"Ctrl+A", key::ctrl_a, "ASCII Chart"},   {"F2", key::f2, "Goto Location"},
        {"Ctrl+J", key::ctrl_j, "Goto Location"}, {"F3", key::f3, "Search For:"},
        {"Ctrl+F", key::ctrl_f, "Search For:"},   {"Ctrl+P", key::ctrl_p, "Print to:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Open(std::vector<uint8_t>(100, 0)), 0);
        // The first key picks the row and closes help; Esc then closes the box which that command
        // opened.
        Answer({c.key, key::esc});
        EXPECT_EQ(Press(key::f1), 0);
        const memdev::Frame* f = memdev::find_frame(c.shows);
        ASSERT_NE(f, nullptr);
        EXPECT_FALSE(f->contains("Nibla/32 Help"));
        // A cell outside the boxes. 0x08 is the dimmed colour, and the check after the box has
        // closed expects the normal 0x17 again.
        EXPECT_EQ(f->at(0, 60).attr, 0x08) << "dimmed once, over a clean screen";
        EXPECT_TRUE(KeysAllTaken());
        EXPECT_EQ(Screen().at(0, 3).attr, 0x17) << "and restored afterwards";
        ed->RestoreConsole();
    }
}

// The steps build on each other and must keep their order: the search puts the cursor on 39, Tab
// moves to the character pane, where one key makes a whole byte, and both edits then go to that
// byte.
TEST_F(Help, RowsDispatchLikeTheirKeys) {
    std::vector<uint8_t> bytes(100, 0);
    bytes[40] = 7;
    ASSERT_EQ(Open(bytes), 0);
    // The only 7 is at 40 with a zero before it, so the pair matches at 39.
    ed->SetSearchBytes(std::vector<uint8_t>{0x00, 0x07});

    Answer({key::ctrl_l});
    Press(key::f1);
    EXPECT_EQ(ed->CursorOffset(), 39u) << "Ctrl+L repeats the search";

    Answer({key::tab});
    Press(key::f1);
    EXPECT_EQ(ed->view.pane(), Pane::ascii);

    Keys({'Q'});
    ASSERT_EQ(ed->Doc().ChangeCount(), 1);
    Answer({key::backspace});
    Press(key::f1);
    EXPECT_EQ(ed->Doc().ChangeCount(), 0) << "Backspace undid the change";

    // Z reaching byte 39 on disk also shows that Backspace had put the cursor back there after the
    // Q.
    Keys({'Z'});
    Answer({key::alt_s});
    Press(key::f1);
    // Saving empties the list of changes just as undoing does, so the file on disk is checked as
    // well.
    EXPECT_EQ(ed->Doc().ChangeCount(), 0);
    EXPECT_EQ(Disk()[39], 'Z') << "Alt+S saved";
}

TEST_F(Help, OtherKeysLeaveTheBoxOpen) {
    ASSERT_EQ(Open(std::vector<uint8_t>(100, 0)), 0);
    Answer({key::up, 'a', key::enter, key::f6, key::del});
    // The interrupt is queued between the ignored keys and Esc, so it too must leave the box open,
    // or Esc would not be taken there.
    memdev::queue_interrupt();
    memdev::queue_key(key::esc);
    EXPECT_EQ(Press(key::f1), 0);
    EXPECT_TRUE(KeysAllTaken()) << "every key went to the help box";
    EXPECT_EQ(ed->CursorOffset(), 0u);
    // None of the keys may reach the editor behind the box: Up and Enter would show in the cursor,
    // a or Del in the changes.
    EXPECT_EQ(ed->Doc().ChangeCount(), 0);
    for (const char* other :
         {"Confirm", "Goto Location", "Search For:", "Dec Hex Char", "Nibla/32 Config"})
        EXPECT_EQ(memdev::find_frame(other), nullptr) << other;
}

} // namespace
