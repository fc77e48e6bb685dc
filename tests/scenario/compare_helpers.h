#pragma once

// The split page of a comparison as the scenario suites look at it.

#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "config/attributes.h"
#include "console/keyboard.h"
#include "support/editor_fixture.h"

namespace compare_view {

// The plain layout at 80 columns: 20 bytes a row, digits from column 0, characters from 60.
constexpr int per_row = 20;
constexpr int char_col = 60;
// At 80x25 the 24 page rows are 11 of the edited file, the name row, 12 of the other file.
constexpr int upper_rows = 11;
constexpr int name_row = 11;
constexpr int lower_top = 12;

inline const uint8_t normal_hex = attribute_block()[attr::normal_hex];
inline const uint8_t normal_ascii = attribute_block()[attr::normal_ascii];

inline std::string hex_row(const std::vector<uint8_t>& bytes, size_t from, size_t count) {
    std::string text;
    for (size_t i = from; i < from + count; ++i) {
        char pair[4];
        std::snprintf(pair, sizeof pair, "%02x ", bytes[i]);
        text += pair;
    }
    return text;
}

// Whether the byte at page index pos is drawn as a difference in the half that starts
// on grid row first.
inline bool Differs(const memdev::Frame& f, int first, int pos, uint8_t hex = normal_hex,
                    uint8_t ascii = normal_ascii) {
    const int row = first + pos / per_row, col = pos % per_row;
    const bool digits = f.at(row, 3 * col).attr == difference_attr(hex) &&
                        f.at(row, 3 * col + 1).attr == difference_attr(hex);
    const bool character = f.at(row, char_col + col).attr == difference_attr(ascii);
    EXPECT_EQ(digits, character) << "row " << row << " column " << col;
    return digits && character;
}

class CompareView : public EditorTest {
  protected:
    // Alt+O, the name typed into its box, Enter; then the answers to what follows.
    void Compare(const std::string& name, std::initializer_list<uint16_t> then = {}) {
        // The box offers the name typed last: it goes first.
        for (int i = 0; i < 40; ++i) memdev::queue_key(key::backspace);
        memdev::queue_text(name.c_str());
        memdev::queue_key(key::enter);
        memdev::queue_keys(then);
        Press(key::alt_o);
    }
};

// -c as the command line gives it: the file opened before the edited one, compared once the
// page is up.
class CompareAtStart : public CompareView {
  protected:
    // Parses "nibla32 data.bin args...", then opens and starts as the program does.
    bool Run(const std::vector<std::string>& args, std::string* told) {
        write_file(dir->file("data.bin"), pattern_bytes(100));
        memdev::reset();
        path = dir->file("data.bin");
        ScopedEnv settings("XDG_CONFIG_HOME", dir->path().c_str());
        std::vector<std::string> words = {"/opt/nibla32", "data.bin"};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        ed = std::make_unique<HexEdit>();
        ed->Doc().SetName("data.bin");
        file_offset offset = 0;
        int search = 0;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int parsed =
            ed->ParseArgs(static_cast<int>(argv.size()), argv.data(), &offset, &search);
        const bool compared = parsed == 0 && ed->CompareAtStart();
        testing::internal::GetCapturedStdout();
        *told = testing::internal::GetCapturedStderr();
        if (!compared) return false;
        EXPECT_EQ(ed->OpenFile(), OpenResult::opened);
        EXPECT_EQ(ed->Start(), 0);
        return true;
    }
};

} // namespace compare_view
