/*
 * Prints through the print box and parses the dump back into lines and bytes to compare with the
 * input. F1 prints the whole file, F2 the page shown and F3 the marked block. Dump lines hold 16
 * bytes counted from the first byte printed, not from a multiple of 16, and pending changes are
 * printed as if they were saved.
 */
#include "scenario/print_fixture.h"

#include <cstdio>

namespace {

TEST_F(Print, FileOfTwentyBytesLaidOutExactly) {
    std::vector<uint8_t> bytes = counting(20);
    // Bytes 1 to 5 become 41 7e 20 7f ff. The space and the tilde, the two ends of printable
    // ASCII, show as themselves; 7f and ff show as dots.
    std::memcpy(bytes.data() + 1, "A~ \x7f\xff", 5);
    ASSERT_EQ(Open(bytes), 0);
    PrintTo("out.txt", key::f1);
    // A full hex area is 48 wide: two groups of 23 with two spaces between. Four bytes take 11, so
    // 37 are filled up, and 2 more separate the characters: 39.
    EXPECT_EQ(Printed(), Header() +
                             "       0  00 41 7e 20 7f ff 06 07  08 09 0a 0b 0c 0d 0e 0f  "
                             ".A~ .... ........\r\n" +
                             "      10  10 11 12 13" + std::string(39, ' ') + "....\r\n");
}

TEST_F(Print, BlockLinesCountFromTheBlocksStart) {
    ASSERT_EQ(Open(counting(300)), 0);
    // Both ends belong to the block, so this marks 41 bytes: lines of 16, 16 and 9.
    ed->view.Mark(0x13, 0x13 + 40);
    PrintTo("out.txt", key::f3);
    std::vector<DumpLine> lines = Lines();
    ASSERT_EQ(lines.size(), 3u);
    const std::vector<uint8_t> bytes = counting(300);
    EXPECT_EQ(Bytes(lines, 0x13),
              std::vector<uint8_t>(bytes.begin() + 0x13, bytes.begin() + 0x13 + 41));
    EXPECT_EQ(lines[2].chars, "3456789: ;") << "the block's last byte ends the last line";
    EXPECT_EQ(ed->view.Marking(), 0) << "the block is dropped after the command";
}

TEST_F(Print, LastPageStopsAtTheEndOfTheFile) {
    const std::vector<uint8_t> bytes = pattern_bytes(1000);
    ASSERT_EQ(Open(bytes), 0);
    ed->GotoOffset(999);
    ASSERT_EQ(ed->view.Top(), 980u);
    PrintTo("out.txt", key::f2);
    std::vector<DumpLine> lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(Bytes(lines, 980), std::vector<uint8_t>(bytes.begin() + 980, bytes.end()));
    // The page is bytes 980 to 999: 16 on the first line, and 4 on the second, which starts at 996
    // or 0x3e4.
    EXPECT_EQ(lines[1].offset, 0x3e4u);
}

TEST_F(Print, PendingChangeShowsInItsChunkOnly) {
    std::vector<uint8_t> bytes = pattern_bytes(200000);
    ASSERT_EQ(Open(bytes), 0);
    ed->GotoOffset(70000);
    // Flipping all bits gives a value that surely differs from the one on disk. Offset 70000 lies
    // beyond the first chunk of 65000 bytes.
    const uint8_t changed = static_cast<uint8_t>(bytes[70000] ^ 0xFF);
    const char digits[] = "0123456789abcdef";
    Keys(
        {static_cast<uint16_t>(digits[changed >> 4]), static_cast<uint16_t>(digits[changed & 15])});
    ASSERT_EQ(ed->Doc().ChangeCount(), 1);
    PrintTo("out.txt", key::f1);
    std::vector<uint8_t> expected = bytes;
    expected[70000] = changed;
    EXPECT_EQ(Bytes(Lines(), 0), expected);
    EXPECT_EQ(Disk(), bytes) << "printing saves nothing";
    EXPECT_EQ(ed->Doc().ChangeCount(), 1) << "and keeps the change pending";
}

TEST_F(Print, BlockOfSeventyThousandBytes) {
    const std::vector<uint8_t> bytes = pattern_bytes(300000);
    ASSERT_EQ(Open(bytes), 0);
    ed->view.Mark(50000, 119999);
    PrintTo("out.txt", key::f3);
    std::vector<DumpLine> lines = Lines();
    // 70000 / 16 is exactly 4375. A chunk of 65000 leaves 8 bytes over, so a line has to be joined
    // across the chunk edge to get this count.
    ASSERT_EQ(lines.size(), 4375u);
    EXPECT_EQ(Bytes(lines, 50000),
              std::vector<uint8_t>(bytes.begin() + 50000, bytes.begin() + 120000));
}

TEST_F(Print, NoBlockNoThirdButton) {
    ASSERT_EQ(Open(counting(50)), 0);
    // Without a block F3 leaves the box open, so an Esc is needed to close it.
    PrintTo("out.txt", key::f3, {key::esc});
    const memdev::Frame* box = memdev::find_frame("Print to:");
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->contains("Print Block"));
    EXPECT_TRUE(box->contains("Print Page"));
    EXPECT_FALSE(file_exists(dir->file("out.txt"))) << "F3 is not accepted";

    // Equal ends make a block of one byte, which is enough for the button.
    ed->view.Mark(3, 3);
    PrintTo("out.txt", key::esc);
    ASSERT_NE(box = memdev::find_frame("Print to:"), nullptr);
    EXPECT_TRUE(box->contains("Print Block"));
}

TEST_F(Print, DestinationIsOfferedAgain) {
    ASSERT_EQ(Open(counting(50)), 0);
    PrintTo("again.txt", key::f1);
    ASSERT_TRUE(file_exists(dir->file("again.txt")));
    Answer({key::esc});
    Press(key::ctrl_p);
    const memdev::Frame* box = memdev::find_frame("Print to:");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->contains("Print to: again.txt"));
}

TEST_F(Print, EscStopsAfterTheFirstChunk) {
    ASSERT_EQ(Open(pattern_bytes(200000)), 0);
    PrintTo("out.txt", key::f1, {key::esc, key::enter});
    const memdev::Frame* box = memdev::find_frame("Print Canceled");
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->contains("Printing...")) << "the progress box is gone first";
    // 65000 / 16 gives 4062 full lines with 8 bytes over; those get a short line of their own,
    // 4063 in all.
    EXPECT_EQ(Lines().size(), 65000u / 16 + 1) << "what was written stays, and the carried bytes";
}

TEST_F(Print, DestinationsThatCannotBeOpenedPrintNothing) {
    const std::vector<uint8_t> bytes = counting(50);
    ASSERT_EQ(Open(bytes), 0);
    // The last two are the edited file under two spellings, so comparing the names as text would
    // miss one.
    const char* cases[] = {"no/such/dir/out.txt", "data.bin", "./data.bin"};
    for (const char* name : cases) {
        SCOPED_TRACE(name);
        memdev::clear_frames();
        PrintTo(name, key::f1);
        EXPECT_EQ(memdev::find_frame("Printing..."), nullptr);
        EXPECT_EQ(memdev::find_frame("Unable"), nullptr) << "no message";
        EXPECT_EQ(Disk(), bytes) << "the edited file is never the destination";
    }
    EXPECT_EQ(Screen().at(0, 0).attr, 0x4F) << "the screen is restored, cursor on byte 0";
}

} // namespace
