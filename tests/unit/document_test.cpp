#include "editor/document/document.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/editor_fixture.h"

namespace {

// A host with no screen: it keeps what the document told, and nothing else.
class QuietHost final : public DocumentHost {
  public:
    void Tell(const char* title, const char* line, const char* name) override {
        told.push_back(std::string(title) + ": " + line + (name ? std::string(" ") + name : ""));
    }
    void OpenProgress(const char*) override {}
    void OpenProgressNoAbort(const char*) override {}
    bool ProgressShown() const override { return false; }
    void UpdateProgress(uint32_t) override {}
    void CloseProgress() override {}
    [[noreturn]] void Abort(Dialog*, const char*) override { std::abort(); }
    void* Alloc(int32_t size) override { return std::malloc(static_cast<size_t>(size)); }
    // Every look is a new moment: a copy looks for keys after each chunk.
    uint64_t Milliseconds() override { return now += 1000; }
    uint64_t now = 0;

    std::vector<std::string> told;
};

class DocumentAlone : public ::testing::Test {
  protected:
    void SetUp() override {
        write_file(dir.file("data.bin"), pattern_bytes(1000));
        doc.SetName("data.bin");
        ASSERT_EQ(doc.Open(), OpenResult::opened);
        file_offset size = 0;
        ASSERT_TRUE(doc.MeasureAtStart(&size));
        ASSERT_EQ(size, 1000u);
    }

    TempDir dir;
    QuietHost host;
    Document doc{host};
};

// What a change to a byte comes to, as the page colours it.
TEST_F(DocumentAlone, RecordSaysWhatTheByteBecame) {
    const uint8_t file_byte = pattern_bytes(1000)[10];
    struct Step {
        file_offset offset;
        uint8_t shown, new_byte;
        Recorded result;
        size_t pending;
    };
    const Step steps[] = {
        {10, file_byte, file_byte, Recorded::nothing, 0},            // the byte it shows
        {1000, 0, 0x41, Recorded::nothing, 0},                       // the end position
        {10, file_byte, 0x41, Recorded::changed, 1},                 // a first change
        {10, 0x41, 0x42, Recorded::changed, 1},                      // changed again, one record
        {10, 0x42, file_byte, Recorded::restored, 0},                // its file value again
        {999, pattern_bytes(1000)[999], 0x00, Recorded::changed, 1}, // the last byte
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.offset);
        EXPECT_EQ(doc.Record(s.offset, s.shown, s.new_byte), s.result);
        EXPECT_EQ(doc.ChangeCount(), s.pending);
    }
    ASSERT_NE(doc.FindChange(999), nullptr);
    EXPECT_EQ(doc.FindChange(999)->old_byte, pattern_bytes(1000)[999]);
    uint8_t old_byte = 0;
    EXPECT_TRUE(doc.Undo(999, &old_byte));
    EXPECT_EQ(old_byte, pattern_bytes(1000)[999]);
    EXPECT_FALSE(doc.Undo(999, &old_byte)) << "nothing left to take back";
    EXPECT_FALSE(doc.HasUnsavedWork());
    EXPECT_TRUE(host.told.empty());
}

// A save puts every change on disk, neighbours and strays alike, and leaves nothing pending
// or to undo; the bytes read through the changes are those on disk afterwards.
TEST_F(DocumentAlone, SaveWritesEveryChangeAndEmptiesTheStore) {
    auto expected = pattern_bytes(1000);
    const file_offset offsets[] = {500, 3, 4, 5, 999, 0, 6, 200};
    for (file_offset at : offsets) {
        const uint8_t to = static_cast<uint8_t>(expected[at] ^ 0xFF);
        ASSERT_EQ(doc.Record(at, expected[at], to), Recorded::changed);
        expected[at] = to;
    }
    std::vector<uint8_t> shown(1000);
    ASSERT_EQ(doc.ShownBytes(0, shown.data(), shown.size()), 1000u);
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(doc.NextChange(7), 200u);
    EXPECT_EQ(doc.PastLastChange(0, 200), 7u);

    EXPECT_EQ(doc.Save(), SaveResult::saved);
    EXPECT_EQ(read_file(dir.file("data.bin")), expected);
    EXPECT_EQ(doc.ChangeCount(), 0u);
    EXPECT_EQ(doc.History().UndoSteps(), 0u);
    EXPECT_FALSE(doc.HasUnsavedWork());
    EXPECT_TRUE(host.told.empty());
}

} // namespace
