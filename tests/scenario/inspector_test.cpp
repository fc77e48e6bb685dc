/*
 * Checks the values the data inspector shows for the bytes at the cursor. The expected texts are
 * computed from the same bytes by a template and compared word by word with the box as it was
 * recorded, since the box is already closed when Press returns. The tests cover both byte orders,
 * the end of the file, held changes, and the look and key handling of the box.
 */
#include "support/editor_fixture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "console/keyboard.h"

namespace {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the expected values assume it");

// The box is 47 x 18 on 80 x 25: lines from row 5, column 17.
constexpr int first_line = 5;
// The box begins at column 16, so this is one column inside it, and the 45 columns read from here
// end one short of its right edge.
constexpr int line_col = 17;

// The value the type T holds when its bytes are the first sizeof(T) of the pattern, in the
// given order; "-" when the pattern is shorter.
template <typename T> std::string expected(const std::vector<uint8_t>& b, bool big) {
    if (b.size() < sizeof(T)) return "-";
    uint8_t raw[sizeof(T)];
    std::memcpy(raw, b.data(), sizeof raw);
    // On a little endian machine the bytes as they stand give the little endian value, and
    // reversed the big endian one: 01 02 is 513 as u16, or 258 when reversed.
    if (big) std::reverse(raw, raw + sizeof raw);
    T v;
    std::memcpy(&v, raw, sizeof v);
    // Enough room: %.17g gives at most 24 characters for a double.
    char text[40];
    // 9 and 17 significant digits are what float and double need to be read back exactly. Integers
    // go through to_string, which prints uint8_t as a number and not as a character.
    if constexpr (std::is_same_v<T, float>)
        std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
    else if constexpr (std::is_same_v<T, double>)
        std::snprintf(text, sizeof text, "%.17g", v);
    else
        return std::to_string(v);
    return text;
}

class Inspector : public EditorTest {
  protected:
    // The words of line i of the inspector box as the user saw it.
    std::vector<std::string> Line(int i) const {
        const memdev::Frame* f = memdev::find_frame("Data Inspector");
        // An ASSERT needs a function that returns void, so a missing box is reported here and an
        // empty line returned.
        EXPECT_NE(f, nullptr);
        if (!f) return {};
        std::vector<std::string> words;
        std::string word;
        // The added space ends the last word even when the text fills all 45 columns.
        for (char c : f->text(first_line + i, line_col, 45) + " ") {
            if (c != ' ') {
                word += c;
            } else if (!word.empty()) {
                words.push_back(word);
                word.clear();
            }
        }
        return words;
    }
    using Words = std::vector<std::string>;
    void ExpectValues(const std::vector<uint8_t>& b) const {
        EXPECT_EQ(Line(1), (Words{"u8", expected<uint8_t>(b, false)}));
        EXPECT_EQ(Line(2), (Words{"i8", expected<int8_t>(b, false)}));
        EXPECT_EQ(Line(3),
                  (Words{"u16", expected<uint16_t>(b, false), expected<uint16_t>(b, true)}));
        EXPECT_EQ(Line(4), (Words{"i16", expected<int16_t>(b, false), expected<int16_t>(b, true)}));
        EXPECT_EQ(Line(5),
                  (Words{"u32", expected<uint32_t>(b, false), expected<uint32_t>(b, true)}));
        EXPECT_EQ(Line(6), (Words{"i32", expected<int32_t>(b, false), expected<int32_t>(b, true)}));
        EXPECT_EQ(Line(7),
                  (Words{"u64", expected<uint64_t>(b, false), expected<uint64_t>(b, true)}));
        EXPECT_EQ(Line(8), (Words{"i64", expected<int64_t>(b, false), expected<int64_t>(b, true)}));
        EXPECT_EQ(Line(9), (Words{"f32", expected<float>(b, false), expected<float>(b, true)}));
        EXPECT_EQ(Line(10), (Words{"f64", "little", expected<double>(b, false)}));
        EXPECT_EQ(Line(11), (Words{"f64", "big", expected<double>(b, true)}));
        std::string bits = "-";
        if (!b.empty()) {
            bits.clear();
            // The highest bit comes first, so 0x80 reads 10000000.
            for (int k = 7; k >= 0; --k) bits += static_cast<char>('0' + ((b[0] >> k) & 1));
        }
        EXPECT_EQ(Line(12), (Words{"bin", bits}));
    }
};

TEST_F(Inspector, ReadsTheBytesAtTheCursorInEveryWidthAndOrder) {
    // Besides plain counting these reach special values: all bits set (-1 or the largest
    // unsigned), the smallest signed numbers in big endian, 1.0 as little endian f32 from 00 00 80
    // 3F, a NaN from 7F C0 00 00 in big endian, infinity as little endian f64, and in the last row
    // the negative f64 nearest to zero.
    const std::vector<std::vector<uint8_t>> patterns = {
        {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08},
        {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
        {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
        {0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0xF0, 0x3F},
        {0x3F, 0xF0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01},
        {0x7F, 0xC0, 0x00, 0x00, 0xFF, 0xF0, 0x00, 0x00},
        {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x7F},
        {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80},
    };
    for (const auto& p : patterns) {
        SCOPED_TRACE(testing::PrintToString(p));
        // The 0x55 around the pattern would show up in the values if the inspector read from the
        // wrong offset.
        std::vector<uint8_t> file(100, 0x55);
        std::copy(p.begin(), p.end(), file.begin() + 40);
        ASSERT_EQ(Open(file), 0);
        ed->GotoOffset(40);
        Answer({key::esc});
        Press(key::alt_i);
        ExpectValues(p);
        EXPECT_FALSE(Screen().contains("Data Inspector")) << "Esc closes it";
        EXPECT_EQ(ed->Doc().ChangeCount(), 0);
        ed->RestoreConsole();
        // Line searches the recorded frames by title, so the boxes of this round must be gone
        // before the next.
        memdev::clear_frames();
    }
}

TEST_F(Inspector, NearTheEndWiderValuesShowADash) {
    // With 0 bytes left the cursor is at the end position and even u8 and the bits are dashes.
    // With 3 left the 8-bit and 16-bit values appear and the wider ones do not; with 7 only the
    // 64-bit values are missing.
    for (size_t left : {0, 1, 2, 3, 5, 7}) {
        SCOPED_TRACE(left);
        const std::vector<uint8_t> tail = {0xFE, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
        std::vector<uint8_t> file(50 + left, 0);
        for (size_t i = 0; i < left; ++i) file[50 + i] = tail[i];
        ASSERT_EQ(Open(file), 0);
        ed->GotoOffset(50);
        Answer({key::esc});
        Press(key::alt_i);
        ExpectValues(std::vector<uint8_t>(tail.begin(), tail.begin() + static_cast<long>(left)));
        ed->RestoreConsole();
        memdev::clear_frames();
    }
}

TEST_F(Inspector, PendingChangesAreRead) {
    ASSERT_EQ(Open(std::vector<uint8_t>(300, 0)), 0);
    ed->GotoOffset(41);
    Keys({'1', '2', '3', '4'}); // bytes 41 and 42
    ed->GotoOffset(40);
    Answer({key::enter});
    Press(key::alt_i);
    // Read from 40, one byte before the typed ones: u16 is 0x1200 = 4608 in little endian and
    // 0x0012 = 18 in big endian.
    ExpectValues({0x00, 0x12, 0x34, 0x00, 0x00, 0x00, 0x00, 0x00});
    EXPECT_EQ(Disk(), std::vector<uint8_t>(300, 0));
}

TEST_F(Inspector, TheBoxInTheEditorsStyle) {
    ASSERT_EQ(Open(std::vector<uint8_t>(10, 0)), 0);
    Answer({'x', key::down, key::esc});
    Press(key::alt_i);
    const memdev::Frame* f = memdev::find_frame("Data Inspector");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->at(3, 16).attr, 0x74) << "the title bar";
    EXPECT_EQ(f->at(first_line, line_col).attr, 0x4F) << "the body";
    EXPECT_EQ(f->at(24, 0).attr, 0x08) << "the screen behind it is dimmed";
    // An empty queue shows that the inspector took the x as well, so it cannot reach the editor
    // later as typing.
    EXPECT_EQ(the_keyboard().poll(), 0) << "other keys are read and ignored";
    EXPECT_EQ(ed->Doc().ChangeCount(), 0);
}

} // namespace
