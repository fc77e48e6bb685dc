/*
 * Checks work files and the progress box directly on the document and editor, without going
 * through key commands. Names are tested for form, uniqueness, size and mode, recorded changes are
 * laid over a guarded buffer, and the progress bar is read back cell by cell from the memory
 * console. The fixture makes its temporary directory current, so the relative names that come back
 * can be used as they are.
 */
#include <cstring>
#include <filesystem>
#include <set>

#include "dialog/dialog.h"
#include "scenario/fileops_helpers.h"

namespace {

using WorkFile = EditorTest;

// "~Nb", four lower-case hex digits from 0000 to 7fff, ".tmp".
bool is_work_name(const std::string& name) {
    // The length is tested first: 3 + 4 + 4 = 11 characters. compare throws when its start lies
    // past the end of the string, which a shorter name could cause.
    if (name.size() != 11 || name.compare(0, 3, "~Nb") != 0 || name.compare(7, 4, ".tmp") != 0)
        return false;
    // A first digit up to 7 keeps the number below 0x8000.
    if (name[3] < '0' || name[3] > '7') return false;
    for (size_t i = 4; i < 7; ++i)
        if (!std::strchr("0123456789abcdef", name[i])) return false;
    return true;
}

TEST_F(WorkFile, NamesAreNewPrivateAndEmpty) {
    HexEdit editor;
    std::set<std::string> seen;
    for (int i = 0; i < 20; ++i) {
        const char* made = editor.Doc().MakeWorkFile();
        ASSERT_NE(made, nullptr);
        const std::string name = made;
        EXPECT_TRUE(is_work_name(name)) << name;
        EXPECT_TRUE(seen.insert(name).second) << "an existing name came back: " << name;
        EXPECT_EQ(std::filesystem::file_size(name), 0u);
#ifndef _WIN32
        // Windows files have no mode bits: what they give for it says only "not read-only".
        using std::filesystem::perms;
        // The mode must be exactly 0600, so a bit for group or others fails as well as a missing
        // owner bit.
        EXPECT_EQ(std::filesystem::status(name).permissions() & perms::all,
                  perms::owner_read | perms::owner_write);
#endif
    }
}

TEST_F(WorkFile, ApplyChangesLaysTheChangesInRangeOverTheBuffer) {
    ASSERT_EQ(Open(std::vector<uint8_t>(300, 0)), 0);
    // Offsets 100 and 149 are the two ends of the range, and 99 and 150 lie just outside it. The
    // last record changes offset 100 again, from the value the second one gave it.
    const ChangeRecord records[] = {
        {99, 0, 0xA1}, {100, 0, 0xB1}, {149, 0, 0xC1}, {150, 0, 0xD1}, {100, 0xB1, 0xB2}};
    for (const ChangeRecord& r : records) ed->RecordChange(r.offset, r.old_byte, r.new_byte);
    // The 0xEE filler shows which bytes were touched, both between the changes and in the two
    // guards after the range.
    std::vector<uint8_t> buffer(52, 0xEE); // 50 bytes for offsets 100..149, then guards
    ed->Doc().ApplyChanges(buffer.data(), 100, 50);
    EXPECT_EQ(buffer[0], 0xB2) << "the later change on one offset wins";
    EXPECT_EQ(buffer[49], 0xC1);
    EXPECT_EQ(buffer[1], 0xEE);
    EXPECT_EQ(buffer[50], 0xEE) << "offset 150 is past the range";
    // Five calls leave four records, since both changes at offset 100 share one.
    EXPECT_EQ(ed->Doc().ChangeCount(), 4u) << "one record per offset";
}

TEST_F(WorkFile, TheProgressBarGrowsOneCellEveryFivePercent) {
    ASSERT_EQ(Open(std::vector<uint8_t>(10, 0)), 0);
    struct Case {
        uint32_t percent;
        const char* text;
        int cells;
    };
    // The bar has percent / 5 + 1 cells, at most 20: 4 gives 1, 5 gives 2, 50 gives 11, and 100
    // would give 21 but stays at 20.
    const Case cases[] = {{0, "  0%", 1},   {4, "  4%", 1},   {5, "  5%", 2},
                          {50, " 50%", 11}, {95, " 95%", 20}, {100, "100%", 20}};
    ed->OpenProgress("Creating Work File...");
    int32_t row = 0, col = 0;
    uint16_t w = 0, h = 0;
    ASSERT_EQ(ed->progress->GetFrame(&row, &col, &w, &h), BoxResult::done);
    // The bar starts one column inside the box. Its four-character percent field begins at the
    // ninth of the 20 cells, which is col + 9 in the loop below.
    EXPECT_EQ(Screen().text(row + 2, col + 1, 20), "          0%        ");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        ed->UpdateProgress(c.percent);
        memdev::Frame f = Screen();
        EXPECT_EQ(f.text(row + 2, col + 9, 4), c.text);
        int filled = 0;
        for (int i = 0; i < 20; ++i) {
            // 0xE4 is the attribute of a filled cell and 0x4F that of an empty one. The text lies
            // over the bar, so progress shows in the attributes alone.
            uint8_t a = f.at(row + 2, col + 1 + i).attr;
            EXPECT_TRUE(a == 0xE4 || a == 0x4F);
            filled += a == 0xE4;
            // A filled cell needs a filled one on its left, so gaps fail even when the total is
            // right.
            if (i > 0 && a == 0xE4) {
                EXPECT_EQ(f.at(row + 2, col + i).attr, 0xE4) << "one run from the left";
            }
        }
        EXPECT_EQ(filled, c.cells);
    }
    EXPECT_TRUE(Screen().contains("Abort"));
    ed->CloseProgress();
    EXPECT_EQ(ed->progress, nullptr);
    EXPECT_FALSE(Screen().contains("Creating Work File..."));
    ed->UpdateProgress(50); // no box: nothing happens

    ed->OpenProgressNoAbort("Saving Work File...");
    EXPECT_TRUE(Screen().contains("Saving Work File..."));
    EXPECT_FALSE(Screen().contains("Abort"));
    ed->CloseProgress();
}

} // namespace
