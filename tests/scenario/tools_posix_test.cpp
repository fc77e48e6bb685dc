/*
 * Drives the editor by keys through its copy-as-text, checksum and fill commands and judges them
 * by the clipboard, the recorded screen frames and the bytes on disk. Keys that answer a box are
 * queued with Answer before Press runs the command that opens it, so they must be queued in the
 * order in which the boxes come. Frames add up until clear_frames, which is why it is called
 * before a message is looked for. The clipboard keeps its text between commands, and several
 * checks use that to show that a refused copy left it alone.
 */
#include <openssl/evp.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "support/document_probe.h"
#include "support/editor_fixture.h"

namespace {

class Tools : public EditorTest {
  protected:
    void TearDown() override {
        // The refusal is kept in memdev, outside the fixture object, so it is lifted here; a test
        // that set it would otherwise spoil the copies of later ones.
        memdev::refuse_clipboard(false);
        EditorTest::TearDown();
    }
    // A sparse file of size bytes with a few bytes written at offsets through it.
    void MakeSparse(const std::string& name, uint64_t size) {
        FILE* f = std::fopen(dir->file(name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // The step is odd and at least 1, so the loop ends for small sizes too. For 5 MiB it is
        // 748983, which gives seven writes, at 0 up to 4493898; the next offset, 5242881, is past
        // the end. The test at + 4 <= size keeps each write inside size.
        for (uint64_t at = 0; at + 4 <= size; at += (size / 7) | 1) {
            fseeko(f, static_cast<off_t>(at), SEEK_SET);
            std::fwrite("NB32", 1, 4, f);
        }
        ASSERT_EQ(ftruncate(fileno(f), static_cast<off_t>(size)), 0);
        std::fclose(f);
    }
    // The clipboard text of the block for the form chosen by answer.
    std::string CopyAs(uint16_t answer, file_offset from, file_offset to, bool told = false) {
        // Both ends are inclusive: 8 to 12 is five bytes. told queues an Enter for the message box
        // of a copy that is refused; the text returned is then the one from an earlier copy.
        ed->view.Mark(from, to);
        Answer({answer});
        if (told) Answer({key::enter});
        Press(key::alt_c);
        return memdev::clipboard();
    }
};

std::string hex(const uint8_t* bytes, size_t n) {
    std::string out;
    char two[3];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(two, sizeof two, "%02x", bytes[i]);
        out += two;
    }
    return out;
}

// The checksum box's lines of the bytes, as the libraries give them at once.
std::vector<std::string> expected_lines(const std::vector<uint8_t>& bytes) {
    auto evp = [&](const EVP_MD* md) {
        uint8_t out[EVP_MAX_MD_SIZE];
        unsigned n = 0;
        EVP_Digest(bytes.data(), bytes.size(), out, &n, md, nullptr);
        return hex(out, n);
    };
    char crc[16], adler[16];
    std::snprintf(crc, sizeof crc, "%08lx",
                  crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
    std::snprintf(adler, sizeof adler, "%08lx",
                  adler32(1, bytes.data(), static_cast<uInt>(bytes.size())));
    // The labels are padded to ten columns, so substr(10) gives the bare sum, and index 4 is
    // SHA-256.
    return {std::string("CRC-32    ") + crc, std::string("Adler-32  ") + adler,
            "MD5       " + evp(EVP_md5()), "SHA-1     " + evp(EVP_sha1()),
            "SHA-256   " + evp(EVP_sha256())};
}

TEST_F(Tools, CopyAsTextPutsEachFormOnTheClipboard) {
    std::vector<uint8_t> bytes(100);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(0x41 + i % 26);
    // Offset 10 held 'K'. As a zero inside the block 8 to 12 it shows that the text form is not
    // cut at it, which is also why the expected string is built with an explicit length of 5.
    bytes[10] = 0x00;
    ASSERT_EQ(Open(bytes), 0);
    EXPECT_EQ(CopyAs('H', 8, 12), "49 4A 00 4C 4D");
    EXPECT_EQ(CopyAs('c', 8, 9), "unsigned char data[2] = {\n    0x49, 0x4a\n};\n");
    EXPECT_EQ(CopyAs('B', 0, 2), "QUJD");
    EXPECT_EQ(CopyAs('T', 8, 12), std::string("IJ\0LM", 5));
    EXPECT_FALSE(ed->view.Marking()) << "the block lives until the command after it";

    // Without a block, the byte under the cursor; pending changes are what is copied.
    ed->GotoOffset(3);
    Press('7');
    Press('e');
    ed->GotoOffset(3);
    Answer({'H'});
    Press(key::alt_c);
    EXPECT_EQ(memdev::clipboard(), "7E");

    // Esc copies nothing.
    Answer({key::esc});
    ed->view.Mark(0, 5);
    Press(key::alt_c);
    EXPECT_EQ(memdev::clipboard(), "7E");
}

TEST_F(Tools, CopyAsTextRefusesTooLongTextAndTellsAnUnsupportedTerminal) {
    ASSERT_EQ(Open(std::vector<uint8_t>(2 << 20, 0x5A)), 0);
    memdev::clear_frames();
    // 349526 bytes make 1 MiB of hex text and one character more; one byte less fits.
    EXPECT_EQ(CopyAs('H', 0, 349525 - 1).size(), 349525u * 3 - 1);
    EXPECT_EQ(CopyAs('H', 0, 349526 - 1, true).size(), 349525u * 3 - 1) << "unchanged";
    EXPECT_NE(memdev::find_frame("Too long for the clipboard: over 1 MiB of text."), nullptr);
    // Base64 of 2 MiB is 699051 groups of four, 2796204 characters, over the limit as well; the
    // clipboard still has the 1048574 characters of the copy that fitted.
    CopyAs('B', 0, (2 << 20) - 1, true);
    EXPECT_EQ(memdev::clipboard().size(), 349525u * 3 - 1);

    memdev::refuse_clipboard(true);
    memdev::clear_frames();
    CopyAs('B', 0, 3, true);
    EXPECT_NE(memdev::find_frame("This terminal cannot set the clipboard (OSC 52)."), nullptr);
}

TEST_F(Tools, ChecksumsOfTheBlockAndOfTheFileIncludePendingChanges) {
    // Past the pass's 1 MiB chunks, with changes on both sides of a chunk border.
    std::vector<uint8_t> bytes = pattern_bytes((3 << 20) + 5);
    ASSERT_EQ(Open(bytes), 0);
    const file_offset border = 1 << 20;
    ed->GotoOffset(border - 1);
    // Six digits make three bytes: FF falls on the last byte of the first chunk, 00 and AB on the
    // first two of the second.
    for (uint16_t k : {'f', 'f', '0', '0', 'a', 'b'}) Press(k);
    bytes[border - 1] = 0xFF;
    bytes[border] = 0x00;
    bytes[border + 1] = 0xAB;

    memdev::clear_frames();
    Answer({key::enter});
    Press(key::alt_h);
    const memdev::Frame* box = memdev::find_frame("Whole file, 3145733 bytes");
    ASSERT_NE(box, nullptr);
    for (const std::string& line : expected_lines(bytes)) EXPECT_TRUE(box->contains(line)) << line;

    memdev::clear_frames();
    ed->view.Mark(border - 100, 2 * border + 7);
    Answer({key::enter});
    Press(key::alt_h);
    box = memdev::find_frame("Block of 1048684 bytes at 1048476 (FFF9Ch)");
    ASSERT_NE(box, nullptr);
    // The marked end is inclusive and the iterator end is not, hence 8 instead of 7: border + 108
    // bytes, the 1048684 of the title.
    const std::vector<uint8_t> block(bytes.begin() + border - 100, bytes.begin() + 2 * border + 8);
    for (const std::string& line : expected_lines(block)) EXPECT_TRUE(box->contains(line)) << line;

    // Alt+C in the box copies the chosen one.
    Answer({key::alt_c, '5'});
    // No block is marked any more, so the sums are those of the whole file; 5 picks the fifth
    // line, SHA-256.
    Press(key::alt_h);
    EXPECT_EQ(memdev::clipboard(), expected_lines(bytes)[4].substr(10));
}

TEST_F(Tools, ChecksumsOfALongRunShowProgressAndStopAtEsc) {
    MakeSparse("big.bin", uint64_t{40} << 20);
    ASSERT_EQ(OpenExisting("big.bin"), 0);
    memdev::clear_frames();
    // The Esc is queued before the pass starts and is found while it runs; 40 MiB is long enough
    // for the progress box to be drawn first.
    Answer({key::esc});
    Press(key::alt_h);
    EXPECT_NE(memdev::find_frame("Computing Checksums..."), nullptr);
    EXPECT_EQ(memdev::find_frame("Whole file"), nullptr) << "stopped: no sums shown";
}

TEST_F(Tools, FillIsPendingChangesUndoneInOneStep) {
    const std::vector<uint8_t> before = pattern_bytes(64);
    ASSERT_EQ(Open(before), 0);
    ed->view.Mark(10, 17);
    // Read as AB CD EF: the 0x prefix, the comma and the spaces are dropped and both letter cases
    // count. The eight bytes 10 to 17 take the pattern twice and then AB CD.
    Answer({'0', 'x', 'A', 'B', ',', ' ', 'c', 'd', ' ', 'e', 'f', key::enter});
    Press(key::alt_f);
    std::vector<uint8_t> after = before;
    const uint8_t pattern[] = {0xAB, 0xCD, 0xEF};
    for (int i = 10; i <= 17; ++i) after[i] = pattern[(i - 10) % 3];
    EXPECT_EQ(Disk(), before) << "pending until saved";
    Press(key::alt_z);
    EXPECT_EQ(ed->Doc().ChangeCount(), 0) << "one undo step";
    Press(key::alt_y);

    // Text: the typed characters repeated.
    ed->view.Mark(40, 44);
    // The box opens with the last pattern, and these erase its eleven characters, 0xAB, cd ef.
    for (int i = 0; i < 11; ++i) Answer({key::backspace});
    Answer({'x', 'y', key::alt_t});
    Press(key::alt_f);
    for (int i = 40; i <= 44; ++i) after[i] = "xy"[(i - 40) % 2];
    Press(key::alt_s);
    EXPECT_EQ(Disk(), after);
}

// Shift+Ctrl+PgDn marks up to the end position, one past the last byte.
TEST_F(Tools, ABlockMarkedToTheEndPositionEndsAtTheLastByte) {
    const std::vector<uint8_t> bytes = pattern_bytes(40);
    ASSERT_EQ(Open(bytes), 0);
    EXPECT_EQ(CopyAs('H', 37, 40), "03 0A 11");
    memdev::clear_frames();
    ed->view.Mark(30, 40);
    Answer({key::enter});
    Press(key::alt_h);
    const memdev::Frame* box = memdev::find_frame("Block of 10 bytes at 30 (1Eh)");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(
        box->contains(expected_lines(std::vector<uint8_t>(bytes.begin() + 30, bytes.end()))[4]));
    // Marks 38 to the end position 40; just 38 and 39 exist, and a write at 40 would lengthen the
    // file.
    ed->view.Mark(38, 40);
    Answer({'0', '1', key::enter});
    Press(key::alt_f);
    Press(key::alt_s);
    std::vector<uint8_t> after = bytes;
    after[38] = after[39] = 0x01;
    EXPECT_EQ(Disk(), after) << "the size is kept";
}

TEST_F(Tools, FillRefusesWhatIsNotAPattern) {
    ASSERT_EQ(Open(pattern_bytes(64)), 0);
    struct Case {
        std::vector<uint16_t> typed;
        const char* told;
    };
    const Case cases[] = {
        {{'a', 'b', 'c', key::enter}, "Not hex bytes: two digits a byte, as 4D 5A 90 00."},
        {{'z', 'z', key::enter}, "Not hex bytes: two digits a byte, as 4D 5A 90 00."},
        {{' ', ',', key::enter}, "The pattern is empty."},
        {{key::alt_t}, "The pattern is empty."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.told);
        ed->view.Mark(0, 9);
        memdev::clear_frames();
        // The field may still hold what the case before typed; 40 is more than any of the cases
        // leaves.
        for (int i = 0; i < 40; ++i) Answer({key::backspace});
        for (uint16_t k : c.typed) Answer({k});
        Answer({key::enter});
        Press(key::alt_f);
        EXPECT_NE(memdev::find_frame(c.told), nullptr);
        EXPECT_EQ(ed->Doc().ChangeCount(), 0);
    }
}

// Larger than the undo history holds: the fill goes through a work file.
TEST_F(Tools, ALargeFillGoesThroughAWorkFileAndEscStopsIt) {
    MakeSparse("big.bin", uint64_t{5} << 20);
    const std::vector<uint8_t> before = read_file(dir->file("big.bin"));
    ASSERT_EQ(OpenExisting("big.bin"), 0);
    // The range is 3144806 bytes, not a multiple of three, so the second fill's pattern ends after
    // 12.
    const file_offset from = 1000, to = (3 << 20) + 77;

    ed->view.Mark(from, to);
    memdev::clear_frames();
    // Esc is taken between chunks; the canceled box then needs Enter.
    Answer({'5', 'a', key::enter, key::esc, key::enter});
    Press(key::alt_f);
    EXPECT_NE(memdev::find_frame("Filling Block..."), nullptr);
    EXPECT_NE(memdev::find_frame("Fill Canceled"), nullptr);
    EXPECT_EQ(ed->Doc().WorkName()[0], 0);
    EXPECT_TRUE(work_files_in(dir->path()).empty());

    ed->view.Mark(from, to);
    for (int i = 0; i < 2; ++i) Answer({key::backspace});
    Answer({'1', '2', '3', key::alt_t});
    Press(key::alt_f);
    EXPECT_NE(ed->Doc().WorkName()[0], 0) << "the fill is in a work file";
    EXPECT_EQ(Disk(), before) << "the file changes only when saved";
    Press(key::alt_s);
    std::vector<uint8_t> after = before;
    for (file_offset i = from; i <= to; ++i) after[i] = "123"[(i - from) % 3];
    EXPECT_EQ(Disk(), after);
}

TEST_F(Tools, ReadOnlyRefusesFillButCopiesAndSums) {
    ASSERT_EQ(Open(pattern_bytes(64)), 0);
    // Set in the document itself and not by file mode, which would not stop a test run as root.
    DocumentProbe::SetReadOnly(ed->Doc(), true);
    ed->view.Mark(0, 3);
    memdev::clear_frames();
    Answer({key::enter});
    Press(key::alt_f);
    EXPECT_NE(memdev::find_frame("Unable to change this READ ONLY file."), nullptr);
    EXPECT_EQ(memdev::find_frame("Fill Block"), nullptr);

    const std::vector<uint8_t> bytes = pattern_bytes(64);
    // 64 bytes are 22 groups of three, the last one padded, so 88 characters.
    EXPECT_EQ(CopyAs('B', 0, 63).size(), 88u);
    memdev::clear_frames();
    Answer({key::enter});
    Press(key::alt_h);
    const memdev::Frame* box = memdev::find_frame("Whole file, 64 bytes");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->contains(expected_lines(bytes)[4]));
}

} // namespace
