// The Windows console device against a real console: what it leaves in the console's own
// buffers, read back with ReadConsoleOutputW. Runs in a console (the journeys start it in
// one under wine), not among the suites that run without.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "console/cp437.h"
#include "console/terminal.h"

namespace {

HANDLE active_buffer() {
    return CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
}

HANDLE console_input() {
    return CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
}

std::vector<CHAR_INFO> read_cells(HANDLE buffer, int cols, int rows) {
    std::vector<CHAR_INFO> cells(static_cast<size_t>(cols) * static_cast<size_t>(rows));
    SMALL_RECT region{0, 0, static_cast<SHORT>(cols - 1), static_cast<SHORT>(rows - 1)};
    ReadConsoleOutputW(buffer, cells.data(),
                       COORD{static_cast<SHORT>(cols), static_cast<SHORT>(rows)}, COORD{0, 0},
                       &region);
    return cells;
}

class Win32Device : public testing::Test {
  protected:
    void SetUp() override {
        found = active_buffer();
        ASSERT_NE(found, INVALID_HANDLE_VALUE) << "no console";
        input = console_input();
        ASSERT_TRUE(GetConsoleMode(input, &found_mode));
        // A mark in the buffer as found, which the editor must leave alone.
        DWORD n = 0;
        WriteConsoleOutputCharacterW(found, L"MARK", 4, COORD{3, 1}, &n);
        WORD attributes[4] = {0x1E, 0x1E, 0x1E, 0x1E};
        WriteConsoleOutputAttribute(found, attributes, 4, COORD{3, 1}, &n);
    }
    void TearDown() override {
        term::give_back();
        CloseHandle(input);
        CloseHandle(found);
    }

    // A frame of cols x rows cells, every cell (i & 0xFF, attribute (i * 7) & 0xFF).
    static std::vector<Cell> pattern(int cols, int rows) {
        std::vector<Cell> cells(static_cast<size_t>(cols) * static_cast<size_t>(rows));
        for (size_t i = 0; i < cells.size(); ++i)
            cells[i] = Cell{static_cast<uint8_t>(i), static_cast<uint8_t>(i * 7)};
        return cells;
    }

    HANDLE found = INVALID_HANDLE_VALUE;
    HANDLE input = INVALID_HANDLE_VALUE;
    DWORD found_mode = 0;
};

TEST_F(Win32Device, FramesLandInTheConsoleAsGlyphsAndAttributes) {
    ASSERT_TRUE(term::take_over());
    int cols = 0, rows = 0;
    term::window_size(&cols, &rows);
    ASSERT_GE(cols, 16);
    ASSERT_GE(rows, 16);
    std::vector<Cell> cells = pattern(cols, rows);
    term::present(term::Frame{cells.data(), cols, rows, 2, 5, 25});

    HANDLE shown = active_buffer();
    std::vector<CHAR_INFO> got = read_cells(shown, cols, rows);
    for (size_t i = 0; i < cells.size(); ++i) {
        ASSERT_EQ(got[i].Char.UnicodeChar, cp437::code_point(cells[i].ch)) << "cell " << i;
        ASSERT_EQ(got[i].Attributes, cells[i].attr) << "cell " << i;
    }
    CONSOLE_CURSOR_INFO cursor{};
    ASSERT_TRUE(GetConsoleCursorInfo(shown, &cursor));
    EXPECT_TRUE(cursor.bVisible);
    EXPECT_EQ(cursor.dwSize, 25u);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ASSERT_TRUE(GetConsoleScreenBufferInfo(shown, &info));
    EXPECT_EQ(info.dwCursorPosition.X, 5);
    EXPECT_EQ(info.dwCursorPosition.Y, 2);

    // A later frame sends only what changed, and the cursor hidden.
    cells[static_cast<size_t>(cols) * 3 + 4] = Cell{0xB0, 0x4F};
    term::present(term::Frame{cells.data(), cols, rows, 2, 5, 0});
    got = read_cells(shown, cols, rows);
    EXPECT_EQ(got[static_cast<size_t>(cols) * 3 + 4].Char.UnicodeChar, 0x2591);
    EXPECT_EQ(got[static_cast<size_t>(cols) * 3 + 4].Attributes, 0x4F);
    EXPECT_EQ(got[0].Char.UnicodeChar, 0x0020);
    ASSERT_TRUE(GetConsoleCursorInfo(shown, &cursor));
    EXPECT_FALSE(cursor.bVisible);
    CloseHandle(shown);
}

TEST_F(Win32Device, GivingBackLeavesTheConsoleAsFound) {
    ASSERT_TRUE(term::take_over());
    DWORD mode = 0;
    ASSERT_TRUE(GetConsoleMode(input, &mode));
    EXPECT_EQ(mode & (ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT), 0u) << "key records";
    EXPECT_NE(mode & ENABLE_PROCESSED_INPUT, 0u) << "Ctrl+C stays the console's event";
    int cols = 0, rows = 0;
    term::window_size(&cols, &rows);
    std::vector<Cell> cells = pattern(cols, rows);
    term::present(term::Frame{cells.data(), cols, rows, 0, 0, 100});
    term::request_size(50, 20);
    term::give_back();

    ASSERT_TRUE(GetConsoleMode(input, &mode));
    EXPECT_EQ(mode, found_mode);
    HANDLE shown = active_buffer();
    std::vector<CHAR_INFO> got = read_cells(shown, 8, 2);
    const wchar_t mark[] = L"MARK";
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(got[static_cast<size_t>(8 + 3 + i)].Char.UnicodeChar, mark[i]);
        EXPECT_EQ(got[static_cast<size_t>(8 + 3 + i)].Attributes, 0x1E);
    }
    CloseHandle(shown);
}

// QuickEdit would turn a click into a selection that freezes the output and swallows the
// key that ends it; both it and insert mode are off while the editor runs, and come back.
// (wine's console stores a mode as given; conhost keeps these two unless the extended flag
// comes with them, which only a real Windows console can show.)
TEST_F(Win32Device, QuickEditAndInsertModeAreOffUntilGivenBack) {
    const DWORD extended = ENABLE_QUICK_EDIT_MODE | ENABLE_INSERT_MODE;
    ASSERT_TRUE(SetConsoleMode(input, found_mode | ENABLE_EXTENDED_FLAGS | extended));
    DWORD before = 0;
    ASSERT_TRUE(GetConsoleMode(input, &before));
    ASSERT_EQ(before & extended, extended) << "this console keeps no QuickEdit flag";
    ASSERT_TRUE(term::take_over());
    DWORD mode = 0;
    ASSERT_TRUE(GetConsoleMode(input, &mode));
    EXPECT_EQ(mode & extended, 0u);
    term::give_back();
    ASSERT_TRUE(GetConsoleMode(input, &mode));
    EXPECT_EQ(mode, before);
    SetConsoleMode(input, found_mode | ENABLE_EXTENDED_FLAGS);
    SetConsoleMode(input, found_mode);
}

TEST_F(Win32Device, TheMinimumSizeIsTheBuffersSize) {
    ASSERT_TRUE(term::take_over());
    term::request_size(50, 20);
    HANDLE shown = active_buffer();
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ASSERT_TRUE(GetConsoleScreenBufferInfo(shown, &info));
    EXPECT_EQ(info.dwSize.X, 50);
    EXPECT_EQ(info.dwSize.Y, 20);
    CloseHandle(shown);
}

} // namespace
