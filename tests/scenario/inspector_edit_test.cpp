#include <cstring>
#include <string>

#include "console/keyboard.h"
#include "support/editor_fixture.h"

namespace {

class InspectorEdit : public EditorTest {
  protected:
    // Lays the held changes over the bytes on disk. This holds only while the size is unchanged,
    // which is so here because values are overwritten in place.
    std::vector<uint8_t> Shown() const {
        std::vector<uint8_t> bytes = Disk();
        ed->Doc().ApplyChanges(bytes.data(), 0, bytes.size());
        return bytes;
    }
    // One key for each character, without the terminating zero; the two pointers select the
    // vector's range constructor.
    static std::vector<uint16_t> Text(const char* s) { return {s, s + std::strlen(s)}; }
    void Queue(std::vector<uint16_t> keys) {
        for (uint16_t k : keys) memdev::queue_key(k);
    }
};

TEST_F(InspectorEdit, ANewValueBecomesPendingChangesInOneUndoStep) {
    ASSERT_EQ(Open(std::vector<uint8_t>(64, 0xAA)), 0);
    ed->GotoOffset(8);
    // Down to u32, Enter, the value, Enter; the box again with the new value; Esc.
    Queue({key::down, key::down, key::down, key::down, key::down, key::enter});
    Queue(Text("0x12345678"));
    Queue({key::enter, key::esc});
    Press(key::alt_i);
    EXPECT_NE(memdev::find_frame("u32 little endian:"), nullptr);
    const std::vector<uint8_t> s = Shown();
    EXPECT_EQ(std::vector<uint8_t>(s.begin() + 8, s.begin() + 12),
              (std::vector<uint8_t>{0x78, 0x56, 0x34, 0x12}));
    // The byte after the four written ones must keep its value.
    EXPECT_EQ(s[12], 0xAA);
    EXPECT_EQ(Disk()[8], 0xAA) << "pending until Alt+S";
    // 0x12345678 in decimal, as the reopened inspector lists it.
    const memdev::Frame* again = memdev::find_frame("305419896");
    EXPECT_NE(again, nullptr) << "the box shows the value written";
    EXPECT_TRUE(Screen().contains("78 56 34 12")) << "the page at once";

    Press(key::alt_z);
    EXPECT_EQ(Shown(), std::vector<uint8_t>(64, 0xAA)) << "one undo step";
}

TEST_F(InspectorEdit, RightChoosesBigEndian) {
    ASSERT_EQ(Open(std::vector<uint8_t>(16, 0)), 0);
    // Four times Down is i16. There -5 is 0xFFFB, so big endian order puts FF first and FB second.
    Queue({key::down, key::down, key::down, key::down, key::right, key::enter});
    Queue(Text("-5"));
    Queue({key::enter, key::esc});
    Press(key::alt_i);
    EXPECT_NE(memdev::find_frame("i16 big endian:"), nullptr);
    const std::vector<uint8_t> s = Shown();
    EXPECT_EQ(s[0], 0xFF);
    EXPECT_EQ(s[1], 0xFB);
}

TEST_F(InspectorEdit, OutOfRangeValuesAreRefusedInTheBox) {
    struct Case {
        int downs;
        const char* value;
        const char* refusal;
    };
    // The integers lie just outside their types or beyond: u8 ends at 255, i8 runs from -128 to
    // 127. The largest f32 is about 3.4e38, so 1e39 does not fit.
    const Case cases[] = {
        {1, "256", "The value does not fit u8"},  {2, "200", "The value does not fit i8"},
        {2, "-129", "The value does not fit i8"}, {9, "1e39", "The value does not fit f32"},
        {1, "12x", "Not a whole number: 12x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ASSERT_EQ(Open(std::vector<uint8_t>(16, 7)), 0);
        std::vector<uint16_t> keys(static_cast<size_t>(c.downs), key::down);
        keys.push_back(key::enter);
        Queue(keys);
        Queue(Text(c.value));
        // Enter is refused and leaves the box open, so one Esc is needed for it and another for
        // the inspector.
        Queue({key::enter, key::esc, key::esc});
        Press(key::alt_i);
        const memdev::Frame* f = memdev::find_frame(c.refusal);
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(f->contains("Edit Value"));
        EXPECT_EQ(ed->Doc().ChangeCount(), 0u);
    }
}

TEST_F(InspectorEdit, EnterWithoutAChosenRowClosesAsBefore) {
    ASSERT_EQ(Open(std::vector<uint8_t>(16, 7)), 0);
    // Without a Down no row is chosen, and Enter has nothing to edit.
    Queue({key::enter});
    Press(key::alt_i);
    EXPECT_FALSE(Screen().contains("Data Inspector"));
    EXPECT_EQ(memdev::find_frame("Edit Value"), nullptr);
}

} // namespace
