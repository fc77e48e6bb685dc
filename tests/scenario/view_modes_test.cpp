#include "support/editor_fixture.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "console/keyboard.h"
#include "editor/commands/command_table.h"

namespace {

class ViewModes : public EditorTest {
  protected:
    // A mouse report as the device hands it over, dispatched as the main loop does.
    DispatchResult Mouse(MouseAction action, int row, int col, uint32_t control = 0) {
        static keyboard keys;
        KeyEvent event{true, 0, 0, 0, control};
        event.mouse = action;
        event.mouse_row = static_cast<uint16_t>(row);
        event.mouse_col = static_cast<uint16_t>(col);
        the_keyboard().accept(event);
        Key key = keys.get_key();
        const DispatchResult result = ed->Dispatch(&key);
        ed->Render();
        return result;
    }
    // Where the frame shows the text: its row and column, or -1, -1.
    static std::pair<int, int> Find(const memdev::Frame& f, const std::string& text) {
        for (int r = 0; r < f.rows; ++r) {
            const size_t at = f.text(r).find(text);
            if (at != std::string::npos) return {r, static_cast<int>(at)};
        }
        return {-1, -1};
    }
};

constexpr uint8_t block_hex = 0x71, cursor_hex = 0x4F;

std::string digits_of(uint8_t b) {
    char text[3];
    std::snprintf(text, sizeof text, "%02x", b);
    return text;
}

TEST_F(ViewModes, AClickPutsTheCursorOnTheByteInItsPane) {
    ASSERT_EQ(Open(pattern_bytes(1000)), 0);
    // 20 bytes a row at 80 columns: the digits of byte 5 of row 2 are columns 15-17.
    Mouse(MouseAction::press, 2, 16);
    EXPECT_EQ(ed->CursorOffset(), 45u);
    EXPECT_EQ(ed->view.pane(), Pane::hex);
    Mouse(MouseAction::release, 2, 16);
    Mouse(MouseAction::press, 1, 60 + 7);
    EXPECT_EQ(ed->CursorOffset(), 27u);
    EXPECT_EQ(ed->view.pane(), Pane::ascii);
    EXPECT_EQ(Status(), "  2%        27       1bh  A ");
    EXPECT_FALSE(ed->view.Marking());
    // The status bar is no byte.
    Mouse(MouseAction::press, 24, 5);
    EXPECT_EQ(ed->CursorOffset(), 27u);
    // A click past the file's end goes to the end position.
    ed->GotoOffset(990);
    Mouse(MouseAction::press, ed->view.CursorRow() + 1, 0);
    EXPECT_EQ(ed->CursorOffset(), 1000u);
    // Nothing was typed.
    EXPECT_EQ(ed->Doc().ChangeCount(), 0);
}

TEST_F(ViewModes, ADragMarksABlockAsShiftDoes) {
    ASSERT_EQ(Open(pattern_bytes(1000)), 0);
    Mouse(MouseAction::press, 1, 3 * 2);
    Mouse(MouseAction::drag, 1, 3 * 4);
    Mouse(MouseAction::drag, 2, 3 * 1 + 1);
    Mouse(MouseAction::release, 2, 3 * 1 + 1);
    EXPECT_TRUE(ed->view.Marking());
    EXPECT_EQ(ed->view.BlockStart(), 22u);
    EXPECT_EQ(ed->view.BlockEnd(), 41u);
    EXPECT_EQ(ed->CursorOffset(), 41u);
    EXPECT_EQ(Screen().at(1, 3 * 5).attr, block_hex);
    EXPECT_EQ(Status(), "  4%        41       29hB H ");
    // Backwards past the start, and off the page's bottom: the last row goes on.
    Mouse(MouseAction::press, 5, 30);
    Mouse(MouseAction::drag, 4, 3);
    EXPECT_EQ(ed->view.BlockStart(), 81u);
    EXPECT_EQ(ed->view.BlockEnd(), 110u);
    Mouse(MouseAction::drag, 40, 3);
    EXPECT_EQ(ed->view.BlockStart(), 110u);
    EXPECT_EQ(ed->view.BlockEnd(), 23u * 20 + 1);
    Mouse(MouseAction::release, 40, 3);
    // Shift+click reaches out from the block's other end.
    Mouse(MouseAction::press, 5, 3 * 15, control_flag::shift);
    EXPECT_EQ(ed->view.BlockStart(), 110u);
    EXPECT_EQ(ed->view.BlockEnd(), 115u);
    // A drag with no press on the page before it marks nothing.
    Press(key::right);
    EXPECT_FALSE(ed->view.Marking());
    Mouse(MouseAction::release, 0, 0);
    Mouse(MouseAction::drag, 3, 3);
    EXPECT_FALSE(ed->view.Marking());
    // The block is the one commands take: copy it to a file.
    Mouse(MouseAction::press, 0, 0);
    Mouse(MouseAction::drag, 0, 3 * 3);
    Answer({key::enter});
    Press(key::ctrl_c);
    const std::vector<uint8_t> bytes = pattern_bytes(4);
    EXPECT_EQ(read_file(dir->file("Nibla32.clp")), bytes);
}

TEST_F(ViewModes, TheWheelScrollsThreeRowsAndKeepsTheCursorOnTheScreen) {
    ASSERT_EQ(Open(pattern_bytes(1000)), 0);
    ed->GotoOffset(45);
    const int row = ed->view.CursorRow();
    Mouse(MouseAction::wheel_down, 5, 5);
    EXPECT_EQ(ed->view.Top(), 60u);
    EXPECT_EQ(ed->view.CursorRow(), row);
    EXPECT_EQ(ed->CursorOffset(), 105u);
    EXPECT_EQ(Screen().at(row, 15).attr, cursor_hex);
    Mouse(MouseAction::wheel_up, 5, 5);
    Mouse(MouseAction::wheel_up, 5, 5);
    EXPECT_EQ(ed->view.Top(), 0u);
    EXPECT_EQ(ed->CursorOffset(), 45u);
    // No further than the page whose last row holds the end: 1000 bytes, 50 rows, 24 shown.
    for (int i = 0; i < 20; ++i) Mouse(MouseAction::wheel_down, 5, 5);
    EXPECT_EQ(ed->view.Top(), (50u - 23u) * 20u);
    EXPECT_LE(ed->CursorOffset(), 1000u);
    EXPECT_EQ(ed->Doc().ChangeCount(), 0);
}

TEST_F(ViewModes, AClickOnABoxsButtonPressesIt) {
    ASSERT_EQ(Open(pattern_bytes(100)), 0);
    // Where the exit box draws its buttons, found with the keyboard first.
    memdev::queue_key('n');
    EXPECT_EQ(Press(key::esc), static_cast<int>(DispatchResult::go_on));
    const memdev::Frame* box = memdev::find_frame("Yes, exit");
    ASSERT_NE(box, nullptr);
    const auto no = Find(*box, "No, return");
    const auto yes = Find(*box, "Yes, exit");
    ASSERT_GE(no.first, 0);
    ASSERT_GE(yes.first, 0);
    // A click beside the buttons, a wheel and a drag do nothing; the click on No answers.
    for (MouseAction a : {MouseAction::wheel_down, MouseAction::drag}) {
        KeyEvent e{true, 0, 0, 0, 0};
        e.mouse = a;
        e.mouse_row = static_cast<uint16_t>(no.first);
        e.mouse_col = static_cast<uint16_t>(no.second);
        memdev::queue_event(e);
    }
    KeyEvent click{true, 0, 0, 0, 0};
    click.mouse = MouseAction::press;
    click.mouse_row = static_cast<uint16_t>(no.first - 2);
    click.mouse_col = 0;
    memdev::queue_event(click);
    click.mouse_row = static_cast<uint16_t>(no.first);
    click.mouse_col = static_cast<uint16_t>(no.second + 2);
    memdev::queue_event(click);
    EXPECT_EQ(Press(key::esc), static_cast<int>(DispatchResult::go_on));
    EXPECT_EQ(memdev::pending(), 0u);
    click.mouse_row = static_cast<uint16_t>(yes.first);
    click.mouse_col = static_cast<uint16_t>(yes.second);
    memdev::queue_event(click);
    EXPECT_EQ(Press(key::esc), static_cast<int>(DispatchResult::quit));
}

// Alt+V: the offset column with 16 bytes a row, 32 where the window holds them, back; the
// movement, the block and the cursor work in each as in the first.
TEST_F(ViewModes, LayoutsShowOffsetsAndKeepEveryCommand) {
    ASSERT_EQ(Open(pattern_bytes(5000), 80, 25), 0);
    ed->GotoOffset(1000);
    Press(key::alt_v);
    EXPECT_EQ(ed->layout, Layout::offsets16);
    EXPECT_EQ(ed->view.BytesPerRow(), 16);
    EXPECT_EQ(ed->CursorOffset(), 1000u);
    memdev::Frame f = Screen();
    const int row = ed->view.CursorRow();
    const file_offset row_start = ed->view.Top() + static_cast<file_offset>(row * 16);
    EXPECT_EQ(row_start, 992u);
    EXPECT_EQ(f.text(row, 0, 10), "000003e0  ");
    const std::vector<uint8_t> bytes = pattern_bytes(5000);
    EXPECT_EQ(f.text(row, 10 + 3 * 8, 2), digits_of(bytes[1000]));
    EXPECT_EQ(f.at(row, 10 + 3 * 8).attr, cursor_hex);
    EXPECT_EQ(f.at(row, 59 + 8).ch, bytes[1000]);
    EXPECT_EQ(f.cursor_col, 10 + 3 * 8);
    EXPECT_EQ(Status(), " 20%      1000      3e8h  H ");

    Press(key::down);
    EXPECT_EQ(ed->CursorOffset(), 1016u);
    for (int i = 0; i < 3; ++i) Press(key::right, control_flag::shift);
    EXPECT_EQ(ed->view.BlockStart(), 1016u);
    EXPECT_EQ(ed->view.BlockEnd(), 1019u);
    f = Screen();
    EXPECT_EQ(f.at(row + 1, 10 + 3 * 9).attr, block_hex);
    Press(key::end);
    EXPECT_EQ(ed->CursorOffset(), 1023u);
    Press(key::page_down);
    EXPECT_EQ(ed->CursorOffset(), 1023u + 23u * 16u);
    const int typed_row = ed->view.CursorRow();
    Keys({key::tab, 'Z'});
    EXPECT_EQ(Screen().at(typed_row, 59 + 15).ch, 'Z') << "typed in the character pane";
    // A click lands on the byte the offset layout draws there.
    Mouse(MouseAction::press, 0, 10 + 3 * 2);
    EXPECT_EQ(ed->CursorOffset(), ed->view.Top() + 2);
    EXPECT_EQ(ed->view.pane(), Pane::hex);
    Mouse(MouseAction::press, 0, 5);
    EXPECT_EQ(ed->CursorOffset(), ed->view.Top() + 2) << "the offset column is no byte";

    // 80 columns do not hold 32 bytes a row: back to the first layout.
    Press(key::alt_v);
    EXPECT_EQ(ed->layout, Layout::plain);
    EXPECT_EQ(ed->view.BytesPerRow(), 20);
    EXPECT_EQ(Screen().text(0, 0, 2), digits_of(bytes[ed->view.Top()]));

    // 140 columns hold them all; the window's width decides the page's shape.
    memdev::resize_window(140, 40);
    ASSERT_TRUE(ed->FollowWindow());
    EXPECT_EQ(ed->view.BytesPerRow(), 35);
    Press(key::alt_v);
    EXPECT_EQ(ed->view.BytesPerRow(), 16);
    Press(key::alt_v);
    EXPECT_EQ(ed->layout, Layout::offsets32);
    EXPECT_EQ(ed->view.BytesPerRow(), 32);
    f = Screen();
    char offset[16];
    std::snprintf(offset, sizeof offset, "%08llx  ",
                  static_cast<unsigned long long>(ed->view.Top()));
    EXPECT_EQ(f.text(0, 0, 10), offset);
    EXPECT_EQ(ed->view.Top() % 32, 0u);
    EXPECT_EQ(f.text(0, 10 + 3 * 31, 2), digits_of(bytes[ed->view.Top() + 31]));
    EXPECT_EQ(f.at(0, 10 + 96 + 1 + 31).ch, bytes[ed->view.Top() + 31]);
    // A window too narrow for the chosen layout shows the first one until it widens.
    memdev::resize_window(120, 40);
    ASSERT_TRUE(ed->FollowWindow());
    EXPECT_EQ(ed->view.BytesPerRow(), 30);
    EXPECT_EQ(ed->layout, Layout::offsets32);
    memdev::resize_window(140, 40);
    ASSERT_TRUE(ed->FollowWindow());
    EXPECT_EQ(ed->view.BytesPerRow(), 32);
    Press(key::alt_v);
    EXPECT_EQ(ed->layout, Layout::plain);
    EXPECT_EQ(ed->Doc().ChangeCount(), 1);
}

// Alt+E: what the character pane shows and what typing enters follow the encoding.
TEST_F(ViewModes, EncodingsShowAndTypeTheirOwnCharacters) {
    const std::vector<uint8_t> bytes = {0xC1, 0x81, 0x4B, 0x00, 0xE9, 0x82, 0x41, 0x7F};
    ASSERT_EQ(Open(bytes), 0);
    struct Shown {
        Encoding encoding;
        const char* name;
        uint8_t glyphs[8];
    };
    const Shown shown[] = {
        {Encoding::ascii, "ASCII", {'.', '.', 'K', '.', '.', '.', 'A', '.'}},
        // Á is not in code page 437; 0x81 and 0x82 are C1 controls.
        {Encoding::latin1, "ISO-8859-1", {'.', '.', 'K', '.', 0x82, '.', 'A', '.'}},
        // 0x41 is a no-break space, 0x4B the full stop.
        {Encoding::ebcdic, "EBCDIC 037", {'A', 'a', '.', '.', 'Z', 'b', '.', '"'}},
        {Encoding::cp437, "", {0xC1, 0x81, 0x4B, 0x00, 0xE9, 0x82, 0x41, 0x7F}},
    };
    for (const Shown& s : shown) {
        SCOPED_TRACE(s.name);
        Press(key::alt_e);
        EXPECT_EQ(ed->encoding, s.encoding);
        memdev::Frame f = Screen();
        for (int i = 0; i < 8; ++i) EXPECT_EQ(f.at(0, 60 + i).ch, s.glyphs[i]) << i;
        EXPECT_EQ(f.text(0, 0, 5), "c1 81") << "the hex pane is the bytes";
        // Named before "F1=Help", not in the status fields.
        EXPECT_EQ(Status(), "  0%         0        0h  H ");
        const std::string row = f.text(24);
        if (s.name[0]) {
            EXPECT_EQ(row.substr(80 - 8 - std::strlen(s.name), std::strlen(s.name)), s.name) << row;
        } else {
            EXPECT_EQ(row.find("CP437"), std::string::npos);
        }
    }

    // Typing é (code page 437 0x82, as the keyboard forms it) in the character pane.
    struct Typed {
        int presses; // Alt+E presses from the one before
        int byte;    // -1: ignored
    };
    Press(key::tab);
    const Typed typed[] = {{0, -1}, {1, -1}, {1, 0xE9}, {1, 0x51}};
    file_offset at = 0;
    for (const Typed& t : typed) {
        for (int i = 0; i < t.presses; ++i) Press(key::alt_e);
        ed->GotoOffset(at);
        Press(0xFF82);
        if (t.byte < 0) {
            EXPECT_EQ(ed->CursorOffset(), at) << encoding_name(ed->encoding);
            continue;
        }
        EXPECT_EQ(ed->CursorOffset(), at + 1) << encoding_name(ed->encoding);
        Press(key::alt_s);
        EXPECT_EQ(Disk()[at], t.byte) << encoding_name(ed->encoding);
        ++at;
    }
    // EBCDIC still: 'A' types 0xC1.
    ed->GotoOffset(3);
    Press('A');
    Press(key::alt_s);
    EXPECT_EQ(Disk()[3], 0xC1);
}

TEST_F(ViewModes, TheSearchBoxsCharactersAreInTheEncoding) {
    std::vector<uint8_t> bytes(300, 0x40);
    bytes[200] = 0xC8; // EBCDIC "HI"
    bytes[201] = 0xC9;
    bytes[100] = 'H';
    bytes[101] = 'I';
    ASSERT_EQ(Open(bytes), 0);
    for (int i = 0; i < 3; ++i) Press(key::alt_e);
    ASSERT_EQ(ed->encoding, Encoding::ebcdic);
    Press(key::tab);
    memdev::queue_keys({'H', 'I', key::enter});
    Press(key::f3);
    EXPECT_EQ(ed->CursorOffset(), 200u);
    const std::vector<uint8_t> wanted = {0xC8, 0xC9};
    EXPECT_EQ(std::vector<uint8_t>(ed->SearchBytes().begin(), ed->SearchBytes().end()), wanted);
    // A string not found is named in the encoding too.
    memdev::queue_keys({key::backspace, key::backspace, 'Q', 'Q', key::enter, key::enter});
    Press(key::f3);
    const memdev::Frame* box = memdev::find_frame("String Not Found");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->contains("QQ"));
}

TEST_F(ViewModes, LayoutAndEncodingAreKeptInASettingsFileOfTheirOwn) {
    ASSERT_EQ(Open(pattern_bytes(100)), 0);
    const std::string colours = dir->file("nibla32.cfg");
    ed->SetConfigPath(colours.c_str());
    EXPECT_FALSE(ed->ViewSettingsChanged());
    Press(key::alt_v);
    for (int i = 0; i < 3; ++i) Press(key::alt_e);
    EXPECT_TRUE(ed->ViewSettingsChanged());
    ASSERT_EQ(ed->StoreViewSettings(), 0);
    EXPECT_FALSE(file_exists(colours)) << "the colours file is not written for them";
    const std::vector<uint8_t> stored = read_file(dir->file("nibla32.set"));
    EXPECT_EQ(std::string(stored.begin(), stored.end()), "layout=offsets16\nencoding=EBCDIC 037\n");

    HexEdit next;
    next.SetConfigPath(colours.c_str());
    next.ReadViewSettings();
    EXPECT_EQ(next.layout, Layout::offsets16);
    EXPECT_EQ(next.encoding, Encoding::ebcdic);

    // Names it does not know leave the defaults; other lines are passed over.
    write_file(dir->file("nibla32.set"), {'l', 'a', 'y', 'o', 'u', 't', '=', 'x', '\n', 'z', '\n'});
    HexEdit other;
    other.SetConfigPath(colours.c_str());
    other.ReadViewSettings();
    EXPECT_EQ(other.layout, Layout::plain);
    EXPECT_EQ(other.encoding, Encoding::cp437);
}

TEST_F(ViewModes, AUtf8NameShowsByItsCharacters) {
#ifdef _WIN32
    // The program takes UTF-8 names through its manifest's code page; this suite's own
    // narrow file calls have no manifest, so the names journey under wine checks it there.
    GTEST_SKIP() << "the test's narrow file calls cannot make a UTF-8 name without a manifest";
#endif
    const ScopedEnv all("LC_ALL", "C.UTF-8");
    ASSERT_EQ(Open(pattern_bytes(100), 80, 25,
                   "\xc3\xbcn\xc3\xaf"
                   "c\xc3\xb8"
                   "d\xc3\xa9.bin"),
              0);
    EXPECT_EQ(Screen().text(24, 28, 11), "\x81n\x8b"
                                         "c?d\x82.bin");
}

TEST_F(ViewModes, SmallWindowsShowEveryRowTheCursorGoesTo) {
    struct Size {
        int cols, rows, per_row;
    };
    for (Size s : {Size{100, 15, 25}, Size{40, 15, 10}, Size{49, 19, 12}}) {
        SCOPED_TRACE(testing::Message() << s.cols << "x" << s.rows);
        ASSERT_EQ(Open(pattern_bytes(1000), s.cols, s.rows), 0);
        EXPECT_EQ(ed->view.BytesPerRow(), s.per_row);
        EXPECT_EQ(ed->view.PageRows(), s.rows - 1);
        for (int i = 0; i < 14; ++i) {
            Press(key::down);
            EXPECT_LT(ed->view.CursorRow(), s.rows - 1);
        }
        EXPECT_EQ(ed->CursorOffset(), static_cast<file_offset>(14 * s.per_row));
        memdev::Frame f = Screen();
        EXPECT_EQ(f.text(ed->view.CursorRow(), 0, 2),
                  digits_of(pattern_bytes(1000)[static_cast<size_t>(14 * s.per_row)]));
        EXPECT_EQ(f.at(ed->view.CursorRow(), 0).attr, cursor_hex);
        Press(key::ctrl_end);
        EXPECT_LT(ed->view.CursorRow(), s.rows - 1);
        ed->RestoreConsole();
    }
}

} // namespace
