/*
 * Drives the editor through sparse files larger than 4 GiB and checks offsets, status text,
 * searches, blocks and inserts on both sides of 2^32. The parameterised fixture writes a
 * sparse::Model to big.bin and opens it; tests that change the file repeat the change on the model
 * and compare the two. Answers to a prompt are queued before the key that opens it. The remaining
 * tests start from a small or missing file and let an insert or the create prompt ask for more
 * than 4 GiB.
 */
#include <cstring>

#include "scenario/fileops_helpers.h"
#include "scenario/posix_faults.h"
#include "scenario/sparse_helpers.h"

namespace {

using sparse::four_gib;
using sparse::gib;

std::vector<uint8_t> text_bytes(const char* s) {
    return {s, s + std::strlen(s)};
}

// Sparse files past 4 GiB with data at the start, across 4 GiB and at the end.
struct Layout {
    uint64_t size;
    const char* at_zero;   // the status text at offset 0
    const char* at_end;    // at the end position
    const char* at_4gib;   // at 2^32
    const char* at_4gib16; // at 2^32 + 16
    const char* at_half;   // at 50%
};

// The status fields widen with the size: 5 GiB has ten decimal digits and makes 29 columns, 17 GiB
// has eleven and makes 30. Offset 2^32 is 80% of the first and 23.5% of the second, shown as 23.
const Layout layouts[] = {
    {5 * gib, "  0%         0         0h  H ", "100%5368709120 140000000h  H ",
     " 80%4294967296 100000000h  H ", " 80%4294967312 100000010h  H ",
     " 50%2684354561  a0000001h  H "},
    {17 * gib, "  0%          0         0h  H ", "100%18253611008 440000000h  H ",
     " 23% 4294967296 100000000h  H ", " 23% 4294967312 100000010h  H ",
     " 50% 9126805505 220000001h  H "},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Layout.
void PrintTo(const Layout& l, std::ostream* os) {
    *os << l.size << " bytes";
}

class LargeFile : public EditorTest, public testing::WithParamInterface<Layout> {
  protected:
    sparse::Model model;

    void SetUp() override {
        EditorTest::SetUp();
        // The skip returns from SetUp and the test body does not run, so big.bin is never written
        // at full size on a file system without holes.
        if (!sparse::holes_kept(dir->path())) GTEST_SKIP() << "the file system keeps no holes";
        model.size = GetParam().size;
        model.Put(0, sparse::pattern(70000, 1));
        model.Put(four_gib - 40000, sparse::pattern(80000, 2));
        model.Put(model.size - 70000, sparse::pattern(70000, 3));
        // The markers go in after the patterns because they lie inside them: four_gib + 30000 is
        // within the 80000 bytes that start at four_gib - 40000. STRADDLE has four bytes on each
        // side of 2^32.
        model.Put(four_gib + 30000, text_bytes("PAST4GIB"));
        model.Put(four_gib - 4, text_bytes("STRADDLE"));
        model.Put(model.size - 100, text_bytes("ATTHEEND"));
        model.Put(100, text_bytes("ATTHESTART"));
        sparse::write_model(dir->file("big.bin"), model);
        ASSERT_EQ(OpenExisting("big.bin"), 0);
    }

    int Width() const { return static_cast<int>(std::strlen(GetParam().at_zero)); }

    void GotoText(const char* text) {
        memdev::queue_text(text);
        memdev::queue_key(key::enter);
        Press(key::f2);
    }

    // The first row of the page shows the model's bytes from top.
    void ExpectPage() {
        memdev::Frame f = Screen();
        // Cells at or past the end of the file must be blank, so want is indexed only below
        // model.size. A failed ASSERT leaves this helper only; the calling test goes on.
        const std::vector<uint8_t> want = model.Read(ed->view.Top(), 20);
        for (int j = 0; j < 20; ++j) {
            char hex[3] = "  ";
            if (ed->view.Top() + static_cast<uint64_t>(j) < model.size)
                std::snprintf(hex, sizeof hex, "%02x", want[static_cast<size_t>(j)]);
            ASSERT_EQ(f.text(0, 3 * j, 2), hex)
                << "offset " << ed->view.Top() + static_cast<uint64_t>(j);
        }
    }

    // Searches from the cursor at from: forwards with F4, backwards with Shift+F4.
    void Find(const char* needle, uint64_t from, uint64_t expected, bool backward = false) {
        ed->GotoOffset(from);
        ed->SetSearchBytes({reinterpret_cast<const uint8_t*>(needle), std::strlen(needle)});
        // Drops the frames of earlier searches, so that a "String Not Found" box can only come
        // from this one.
        memdev::clear_frames();
        Press(backward ? key::shift_f4 : key::f4);
        EXPECT_EQ(ed->CursorOffset(), expected) << needle;
        EXPECT_EQ(memdev::find_frame("String Not Found"), nullptr) << needle;
    }
    void FindFromStart(const char* needle, uint64_t expected) { Find(needle, 0, expected); }
};

TEST_P(LargeFile, MovesAndJumpsPastFourGiB) {
    const Layout& l = GetParam();
    EXPECT_EQ(ed->Doc().Size(), l.size);
    EXPECT_EQ(Status(Width()), l.at_zero);
    EXPECT_EQ(Screen().text(24, Width(), 7), "big.bin") << "the name follows the wider fields";
    ExpectPage();

    Press(key::ctrl_page_down);
    EXPECT_EQ(ed->CursorOffset(), l.size);
    EXPECT_EQ(Status(Width()), l.at_end);
    ExpectPage();

    GotoText("4294967296");
    EXPECT_EQ(ed->CursorOffset(), four_gib);
    EXPECT_EQ(Status(Width()), l.at_4gib);
    ExpectPage();

    GotoText("100000010h");
    EXPECT_EQ(Status(Width()), l.at_4gib16);
    // Half of 5 GiB is 2684354560 and the jump lands one byte further, at 2684354561 (a0000001h).
    GotoText("50%");
    EXPECT_EQ(Status(Width()), l.at_half);
    ExpectPage();
    GotoText("ffffffffff");
    EXPECT_EQ(Status(Width()), l.at_half) << "past the end nothing moves";

    Press(key::page_up);
    Press(key::up);
    ExpectPage();
}

TEST_P(LargeFile, OverwriteAcrossFourGiBIsSaved) {
    // This is 2^32 - 2: the eight digits make four bytes, two below 4 GiB and two from it on.
    GotoText("4294967294");
    Keys({'5', 'a', '5', 'b', '5', 'c', '5', 'd'});
    EXPECT_EQ(ed->Doc().ChangeCount(), 4);
    Press(key::alt_s);
    EXPECT_EQ(ed->Doc().ChangeCount(), 0);
    model.Put(four_gib - 2, {0x5a, 0x5b, 0x5c, 0x5d});
    sparse::expect_file(path, model);
}

TEST_P(LargeFile, SearchFindsStringsPastAndAcrossFourGiB) {
    FindFromStart("PAST4GIB", four_gib + 30000);
    FindFromStart("STRADDLE", four_gib - 4);
    FindFromStart("ATTHEEND", GetParam().size - 100);
    // A pending change inside a hole is searched as shown.
    ed->GotoOffset(3 * gib);
    // Tab switches to the character pane, so the letters are entered as text and not as hex
    // digits; the second Tab switches back.
    Press(key::tab);
    Keys({'X', 'Y', 'Z'});
    Press(key::tab);
    FindFromStart("XYZ", 3 * gib);
}

TEST_P(LargeFile, SearchBackwardFindsStringsAcrossHoles) {
    const uint64_t end = GetParam().size;
    Find("PAST4GIB", end, four_gib + 30000, true);
    Find("STRADDLE", end, four_gib - 4, true);
    Find("ATTHEEND", end, end - 100, true);
    // The longest way back: from the end position over both holes to offset 100.
    Find("ATTHESTART", end, 100, true);
    ed->GotoOffset(3 * gib);
    Press(key::tab);
    Keys({'Q', 'R', 'S'});
    Press(key::tab);
    Find("QRS", end, 3 * gib, true);
}

TEST_P(LargeFile, PrintsABlockPastFourGiB) {
    // Both ends belong to the block, so it has 32 bytes: two rows of 16, at 10000000a and
    // 10000001a.
    fileops::mark(*ed, four_gib + 10, four_gib + 41);
    for (int i = 0; i < 30; ++i) memdev::queue_key(key::backspace);
    memdev::queue_text("out.txt");
    memdev::queue_key(key::f3);
    Press(key::ctrl_p);
    const std::vector<uint8_t> raw = read_file(dir->file("out.txt"));
    const std::string text(raw.begin(), raw.end());
    const size_t first = text.find("10000000a  ");
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.substr(first - 2, 2), "\r\n") << "the offset column is nine wide";
    const std::vector<uint8_t> want = model.Read(four_gib + 10, 32);
    std::string line;
    for (int i = 0; i < 16; ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02x ", want[static_cast<size_t>(i)]);
        line += hex;
        if (i == 7) line += ' ';
    }
    // Nine offset digits and two spaces put the first byte 11 characters into the row. The
    // expected text is 49 characters: 16 times three, and the extra space after the eighth byte.
    EXPECT_EQ(text.substr(first + 11, line.size()), line);
    EXPECT_NE(text.find("\r\n10000001a  "), std::string::npos);
    EXPECT_EQ(text.find("\r\n10000002a"), std::string::npos) << "nothing past the block";
}

// A block over a hole copies as a hole, with the pending change inside it laid over.
TEST_P(LargeFile, BlockCopyOverAHoleKeepsItAndItsChange) {
    ed->GotoOffset(3 * gib);
    Keys({'7', 'e'});
    // The block takes the last 10 bytes of the first pattern, the hole, and 11 bytes of the second
    // pattern, from four_gib - 40000 to four_gib - 39990 inclusive. Offsets in the clip are file
    // offsets less 69990, and the size needs the + 1 because the last byte is included.
    fileops::mark(*ed, 69990, four_gib - 39990);
    fileops::answer_name("clip.bin");
    Press(key::ctrl_c);
    sparse::Model clip;
    clip.size = four_gib - 39990 - 69990 + 1;
    clip.Put(0, model.Read(69990, 10));
    clip.Put(3 * gib - 69990, {0x7e});
    clip.Put(four_gib - 40000 - 69990, model.Read(four_gib - 40000, 11));
    sparse::expect_file(dir->file("clip.bin"), clip);
    EXPECT_EQ(ed->Doc().ChangeCount(), 1) << "the change stays pending";
}

TEST_P(LargeFile, InsertCutAndPasteAcrossFourGiB) {
    ed->GotoOffset(four_gib - 5);
    fileops::answer_count("10");
    Press(key::ins);
    // Removes nothing and puts 10 zero bytes in, which pushes the last five bytes below 4 GiB
    // across it.
    model.Splice(four_gib - 5, 0, {}, 10);
    EXPECT_EQ(ed->CursorOffset(), four_gib - 5);
    ASSERT_EQ(ed->Doc().Size(), model.size);
    sparse::expect_file(dir->file(ed->Doc().WorkName()), model);

    fileops::mark(*ed, four_gib - 100, four_gib + 100);
    fileops::answer_name("cut.bin");
    Press(key::ctrl_x);
    // Read before the Splice below takes these bytes out of the model; 100 bytes on each side and
    // the one at 2^32 make 201.
    const std::vector<uint8_t> cut = model.Read(four_gib - 100, 201);
    model.Splice(four_gib - 100, 201, {});
    EXPECT_EQ(read_file(dir->file("cut.bin")), cut);
    ASSERT_EQ(ed->Doc().Size(), model.size);
    sparse::expect_file(dir->file(ed->Doc().WorkName()), model);

    ed->GotoOffset(four_gib - 3);
    fileops::answer_name("cut.bin");
    Press(key::ctrl_v);
    model.Splice(four_gib - 3, 0, cut);
    ASSERT_EQ(ed->Doc().Size(), model.size);
    ExpectPage();

    Press(key::alt_s);
    // Saving ends the work file: its name is empty, none is left in the directory, and the user's
    // file holds the three edits.
    EXPECT_EQ(ed->Doc().WorkName()[0], 0);
    EXPECT_TRUE(work_files_in(dir->path()).empty());
    sparse::expect_file(path, model);
}

INSTANTIATE_TEST_SUITE_P(Sparse, LargeFile, testing::ValuesIn(layouts),
                         [](const testing::TestParamInfo<Layout>& info) {
                             // Test names must be unique and without punctuation; these become
                             // 5GiB and 17GiB.
                             return std::to_string(info.param.size / gib) + "GiB";
                         });

using Sizes = EditorTest;

TEST_F(Sizes, AnInsertPastFourGiBMovesTheNameAndStaysSparse) {
    if (!sparse::holes_kept(dir->path())) GTEST_SKIP() << "the file system keeps no holes";
    ASSERT_EQ(Open(pattern_bytes(100)), 0);
    EXPECT_EQ(Screen().text(24, 28, 8), "data.bin");
    ed->GotoOffset(50);
    fileops::answer_count("4294967296");
    Press(key::ins);
    ASSERT_EQ(ed->Doc().Size(), four_gib + 100);
    // The size is now 100000064h, nine hex digits instead of the usual eight, so the status takes
    // 29 columns and the name moves from column 28 to 29.
    EXPECT_EQ(Status(29), "  0%        50        32h  H*");
    EXPECT_EQ(Screen().text(24, 29, 8), "data.bin");
    EXPECT_LT(sparse::allocated(dir->file(ed->Doc().WorkName())), 1u << 20)
        << "the zeros are a hole";
    sparse::Model m;
    m.size = 100;
    m.Put(0, pattern_bytes(100));
    m.Splice(50, 0, {}, four_gib);
    sparse::expect_file(dir->file(ed->Doc().WorkName()), m);

    // Discarded, the file is small again and the name goes back.
    Answer({'N'});
    ASSERT_EQ(ed->ConfirmSave(), 'N');
    EXPECT_EQ(ed->Doc().Size(), 100u);
    EXPECT_EQ(Screen().text(24, 28, 8), "data.bin");
    EXPECT_EQ(Status(), " 50%        50       32h  H ");
}

// Zeros skipped as a hole still count against the file-size limit: the file's size is set
// at the end, and a size the system refuses is a failed write.
TEST_F(Sizes, AnInsertPastTheSizeLimitIsAFailedWrite) {
    const auto bytes = pattern_bytes(1000);
    ASSERT_EQ(Open(bytes), 0);
    // The checks run in the child, under its file-size limit, and report by exit status: 2 the
    // limit was not set, 3 the error box is missing, 4 the document changed, 5 a work file was
    // left, 6 the user's file changed.
    const int status = fileops::in_child([&] {
        if (!fileops::limit_file_size(1u << 20)) return 2;
        fileops::answer_count("4294967296");
        fileops::answer_after_copy(key::enter);
        Press(key::ins);
        const memdev::Frame* box = memdev::find_frame("Unable to write this work file");
        if (!box || !box->contains("~Nb")) return 3;
        if (ed->Doc().Size() != 1000 || ed->Doc().WorkName()[0] != 0) return 4;
        if (!work_files_in(dir->path()).empty()) return 5;
        return read_file(path) == bytes ? 0 : 6;
    });
    EXPECT_EQ(status, 0);
}

TEST_F(Sizes, CreateFileTakesCountsPastThirtyTwoBits) {
    if (!sparse::holes_kept(dir->path())) GTEST_SKIP() << "the file system keeps no holes";
    memdev::reset();
    // Queued before OpenFile, which asks for the size of the missing file. The backspaces clear
    // the field before the new count, 5 * 2^30, is typed.
    for (int i = 0; i < 3; ++i) memdev::queue_key(key::backspace);
    memdev::queue_text("5368709120");
    memdev::queue_key(key::f1);
    path = dir->file("new.bin");
    ed = std::make_unique<HexEdit>();
    ed->Doc().SetName("new.bin");
    ASSERT_EQ(ed->OpenFile(), OpenResult::opened);
    sparse::Model m;
    // Nothing is Put into the model, so the whole file is expected to read as zeros.
    m.size = 5 * gib;
    sparse::expect_file(path, m);
    EXPECT_LT(sparse::allocated(path), 1u << 20);
}

} // namespace
