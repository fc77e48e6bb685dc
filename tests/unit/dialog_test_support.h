#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "dialog/dialog.h"
#include "support/memory_device.h"

// Helpers of the dialog suites: pictures of cells and a window painted with a known
// background.
namespace dialog_test {

using memdev::Frame;

// Pictures: '~' is the lower half block (220), '^' the upper half block (223). Attribute
// letters: '.' the painted background, B body, 0 black shadow, T title, K key label,
// S key-cap shadow, X button text, F field.
inline constexpr uint8_t paint_attr = 0x11;

inline uint8_t picture_char(char c) {
    if (c == '~') return 220;
    if (c == '^') return 223;
    return static_cast<uint8_t>(c);
}

inline uint8_t picture_attr(char c) {
    switch (c) {
    case 'B':
        return 0x4F;
    case '0':
        return 0x00;
    case 'T':
        return 0x74;
    case 'K':
        return 0x5F;
    case 'S':
        return 0x40;
    case 'X':
        return 0x47;
    case 'F':
        return 0x0E;
    default:
        return paint_attr;
    }
}

// Compares a run of cells on one row, characters and attributes, cell by cell.
inline void expect_cells(const Frame& f, int row, int col, const std::string& chars,
                         const std::string& attrs) {
    ASSERT_EQ(chars.size(), attrs.size());
    for (size_t i = 0; i < chars.size(); ++i) {
        int c = col + static_cast<int>(i);
        const Cell& cell = f.at(row, c);
        EXPECT_EQ(cell.ch, picture_char(chars[i])) << "char at row " << row << ", col " << c;
        EXPECT_EQ(cell.attr, picture_attr(attrs[i])) << "attr at row " << row << ", col " << c;
    }
}

inline void expect_picture(const Frame& f, const std::vector<std::string>& chars,
                           const std::vector<std::string>& attrs) {
    ASSERT_EQ(chars.size(), static_cast<size_t>(f.rows));
    ASSERT_EQ(attrs.size(), static_cast<size_t>(f.rows));
    for (int r = 0; r < f.rows; ++r) {
        ASSERT_EQ(chars[static_cast<size_t>(r)].size(), static_cast<size_t>(f.cols));
        expect_cells(f, r, 0, chars[static_cast<size_t>(r)], attrs[static_cast<size_t>(r)]);
    }
}

inline bool same_cells(const Frame& a, const Frame& b) {
    if (a.cells.size() != b.cells.size()) return false;
    for (size_t i = 0; i < a.cells.size(); ++i)
        if (a.cells[i].ch != b.cells[i].ch || a.cells[i].attr != b.cells[i].attr) return false;
    return true;
}

// Every cell different from its neighbours, so a misplaced restore shows.
inline void paint_pattern() {
    int cols = con_columns(), rows = con_rows();
    std::vector<Cell> cells(static_cast<size_t>(cols * rows));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            cells[static_cast<size_t>(r * cols + c)] =
                Cell{static_cast<uint8_t>(33 + (r * 7 + c) % 90), static_cast<uint8_t>(r * 16 + c)};
    con_put_cells(0, 0, static_cast<uint16_t>(cols), static_cast<uint16_t>(rows), cells.data());
}

struct Geometry {
    int32_t top = -1, left = -1;
    uint16_t width = 0, height = 0;
};

inline Geometry frame_of(const Dialog& d) {
    Geometry g;
    EXPECT_EQ(d.GetFrame(&g.top, &g.left, &g.width, &g.height), BoxResult::done);
    return g;
}

class DialogTest : public ::testing::Test {
  protected:
    void Window(int cols, int rows) {
        memdev::reset(cols, rows);
        con_bind_output();
        con_fill_screen('.', paint_attr);
    }
    void SetUp() override { Window(80, 25); }
    void TearDown() override {
        EXPECT_EQ(memdev::starved(), 0);
        memdev::reset();
    }
};

} // namespace dialog_test
