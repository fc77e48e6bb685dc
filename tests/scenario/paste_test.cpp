/*
 * Feeds bracketed pastes to the editor's main loop and checks the bytes that reach the file.
 * PasteText queues the marked text on the memory device, then passes keys from a keyboard object
 * to Dispatch until both have run dry. The hex pane reads the text as hex digits, skipping
 * prefixes and punctuation, while the character pane stores it as it stands. Most results are
 * compared on disk, so Alt+S comes before Disk().
 */
#include "support/document_probe.h"
#include "support/editor_fixture.h"

#include <string>

#include "console/keyboard.h"

namespace {

class Paste : public EditorTest {
  protected:
    // A bracketed paste as the terminal sends it: the markers around the text, all of it at
    // the device at once; then the main loop until the device is empty.
    void PasteText(const std::string& text) {
        memdev::queue_key(key::paste_start);
        memdev::queue_text(text.c_str());
        memdev::queue_key(key::paste_end);
        keyboard keys;
        // The device can be empty while the keyboard object still has a key to give, so both are
        // asked.
        while (memdev::pending() > 0 || keys.poll()) {
            Key key = keys.get_key();
            ed->Dispatch(&key);
        }
    }
};

TEST_F(Paste, HexTextOverwritesFromTheCursorAsOneUndoStep) {
    const std::vector<uint8_t> before(16, 0x11);
    ASSERT_EQ(Open(before), 0);
    struct Case {
        const char* text;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"4D 5A 90 00", {0x4D, 0x5A, 0x90, 0x00}},
        {"0x4d, 0x5a,\r\n    0X90, 0x00\r\n", {0x4D, 0x5A, 0x90, 0x00}},
        {"{0x4d, 0x5a, 0x90, 0x00};", {0x4D, 0x5A, 0x90, 0x00}},
        {"4d5a9000", {0x4D, 0x5A, 0x90, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A paste leaves the cursor behind its last byte, here at 2 + 4 = 6, so it is set back
        // before each paste.
        ed->GotoOffset(2);
        PasteText(c.text);
        std::vector<uint8_t> after = before;
        std::copy(c.bytes.begin(), c.bytes.end(), after.begin() + 2);
        EXPECT_EQ(ed->CursorOffset(), 2 + c.bytes.size());
        Press(key::alt_s);
        EXPECT_EQ(Disk(), after);
        // Back to the file as it was for the next case, in one step.
        ed->GotoOffset(2);
        // Four bytes, since each case above writes four; a case of another length would need a
        // matching text here.
        PasteText("11 11 11 11");
        Press(key::alt_s);
    }

    ed->GotoOffset(2);
    PasteText("aa bb cc");
    // A single undo has to take back all three bytes.
    Press(key::alt_z);
    EXPECT_EQ(ed->Doc().ChangeCount(), 0) << "the whole paste is one undo step";
}

TEST_F(Paste, ALastLoneDigitIsTheHighDigitOfTheNextByte) {
    ASSERT_EQ(Open(std::vector<uint8_t>(8, 0x11)), 0);
    // "12" fills byte 0 and "3" becomes the high digit of byte 1, leaving the cursor waiting for
    // the low one. The typed 'f' completes 0x3F.
    PasteText("123");
    EXPECT_TRUE(ed->view.LowDigit());
    Press('f');
    Press(key::alt_s);
    EXPECT_EQ(Disk(), (std::vector<uint8_t>{0x12, 0x3F, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11}));
}

TEST_F(Paste, TheCharacterPaneTypesTheCharacters) {
    ASSERT_EQ(Open(std::vector<uint8_t>(8, 0x11)), 0);
    // Switches to the character pane. The same text in the hex pane would give the single byte
    // 0x4D; here its six characters give six bytes.
    Press(key::tab);
    PasteText("0x4d, ");
    Press(key::alt_s);
    EXPECT_EQ(Disk(), (std::vector<uint8_t>{'0', 'x', '4', 'd', ',', ' ', 0x11, 0x11}));
}

TEST_F(Paste, ALongPasteArrivesWhole) {
    ASSERT_EQ(Open(std::vector<uint8_t>(5000, 0)), 0);
    std::string text;
    std::vector<uint8_t> expected;
    static const char hex[] = "0123456789ABCDEF";
    for (int i = 0; i < 5000; ++i) {
        // i * 7 alone repeats every 256 bytes; adding i / 256 makes the blocks differ (byte 0 is
        // 0, byte 256 is 1), so a lost or doubled block of text shows up.
        const uint8_t b = static_cast<uint8_t>(i * 7 + i / 256);
        text += "0x";
        text += hex[b >> 4];
        text += hex[b & 0x0F];
        text += i % 16 == 15 ? ",\r\n" : ", ";
        expected.push_back(b);
    }
    PasteText(text);
    EXPECT_EQ(ed->CursorOffset(), 5000u);
    Press(key::alt_s);
    EXPECT_EQ(Disk(), expected);
}

TEST_F(Paste, ReadOnlyTellsOnceAndChangesNothing) {
    ASSERT_EQ(Open(std::vector<uint8_t>(8, 0x11)), 0);
    DocumentProbe::SetReadOnly(ed->Doc(), true);
    // Drops earlier frames, so that the alert found below comes from this paste.
    memdev::clear_frames();
    memdev::queue_key(key::paste_start);
    memdev::queue_text("4d 5a 90 00");
    memdev::queue_key(key::paste_end);
    // Queued behind the end marker to close the alert. PasteText has no place for this key, so its
    // loop is written out here.
    memdev::queue_key(key::enter);
    keyboard keys;
    while (memdev::pending() > 0 || keys.poll()) {
        Key key = keys.get_key();
        ed->Dispatch(&key);
    }
    EXPECT_NE(memdev::find_frame("Unable to change this READ ONLY file."), nullptr);
    EXPECT_EQ(ed->Doc().ChangeCount(), 0);
    // A second box would have found no key left and counted as starved.
    EXPECT_EQ(memdev::starved(), 0) << "one box, closed by the one Enter";
}

} // namespace
