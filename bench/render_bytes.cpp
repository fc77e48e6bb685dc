// Bytes the terminal device writes for the editor's common screen changes, next to a full
// repaint of the same screen. Byte counts do not depend on the machine.
#include <cstdio>
#include <string>
#include <vector>

#include "console/renderer.h"

namespace {

// Builds pairs of screens in memory, passes both through the renderer with one shared state, and
// counts the bytes written for the second. Each count is set against a repaint from a fresh state
// and against a goal. main does this for 16 colours and again for 24-bit colour, measuring the
// one-cell change first because the later reports are given as multiples of it.
constexpr int cols = 80;
constexpr int rows = 25;
constexpr int bytes_per_row = 20;
constexpr int page_rows = 24;
// Equals bytes_per_row * 3, so the hex fields take columns 0 to 59 and the characters 60 to 79,
// which fills the row exactly.
constexpr int char_col = 60;

// A page in the editor's layout: "xx " per byte, the characters from column 60, the status
// bar on the last row, and the cursor highlight on one byte.
struct Screen {
    std::vector<Cell> cells = std::vector<Cell>(cols * rows, Cell{' ', 0x17});
    int cursor_row = 0;
    int cursor_col = 0;

    Cell& at(int r, int c) { return cells[static_cast<size_t>(r * cols + c)]; }
    term::Frame frame() const {
        return term::Frame{cells.data(), cols, rows, cursor_row, cursor_col, 25};
    }
};

// The byte depends on the offset alone, so pages that overlap show the same data, only shifted.
// The product wraps at 32 bits: offset 1 gives 0x9E3779B1 >> 13 = 0x4F1BB, cut to 0xBB.
uint8_t file_byte(unsigned offset) {
    return static_cast<uint8_t>((offset * 2654435761u) >> 13);
}

// The cursor must lie within the 480 bytes from top, and file_size must not be 0, since the
// percentage divides by it.
Screen page(unsigned top, unsigned cursor, unsigned file_size) {
    static const char hex[] = "0123456789ABCDEF";
    Screen s;
    for (int r = 0; r < page_rows; ++r) {
        for (int b = 0; b < bytes_per_row; ++b) {
            unsigned offset = top + static_cast<unsigned>(r * bytes_per_row + b);
            uint8_t v = file_byte(offset);
            bool here = offset == cursor;
            s.at(r, b * 3) = Cell{static_cast<uint8_t>(hex[v >> 4]), uint8_t(here ? 0x4F : 0x17)};
            s.at(r, b * 3 + 1) =
                Cell{static_cast<uint8_t>(hex[v & 15]), uint8_t(here ? 0x4F : 0x17)};
            s.at(r, b * 3 + 2) = Cell{' ', 0x17};
            s.at(r, char_col + b) = Cell{v, uint8_t(here ? 0xCF : 0x97)};
        }
    }
    // Blank past the text's end: the cells after it must be the same in every frame.
    char status[cols + 1] = {};
    // The text takes 71 columns with these values; the zeros left in columns 71 to 79 become
    // spaces below.
    std::snprintf(status, sizeof status, " %3u%%  %10u  %-40s F1=Help  H ",
                  cursor * 100 / file_size, cursor, "somefile.bin");
    for (int c = 0; c < cols; ++c)
        s.at(rows - 1, c) = Cell{static_cast<uint8_t>(status[c] ? status[c] : ' '), 0x70};
    // With top 4000 and cursor 4205 this is 205: row 10, byte 5, so column 15, the byte's first
    // hex digit.
    unsigned in_page = cursor - top;
    s.cursor_row = static_cast<int>(in_page / bytes_per_row);
    s.cursor_col = static_cast<int>(in_page % bytes_per_row) * 3;
    return s;
}

size_t diff_bytes(const Screen& before, const Screen& after, const render::Caps& caps) {
    render::State state;
    std::string out;
    render::frame(state, before.frame(), caps, out);
    // The first frame only brings the state up to date; its bytes are dropped so that the second
    // frame's alone are counted.
    out.clear();
    render::frame(state, after.frame(), caps, out);
    return out.size();
}

size_t full_bytes(const Screen& screen, const render::Caps& caps) {
    render::State state;
    std::string out;
    render::frame(state, screen.frame(), caps, out);
    return out.size();
}

// Bytes for a one-cell change, the divisor in report. main sets it anew for each colour mode
// before the first report.
size_t minimal = 1;

bool report(const char* what, size_t bytes, size_t full, size_t goal, bool judged) {
    bool met = bytes <= goal;
    std::printf("  %-22s %5zu bytes (%5.1f x one cell)  full repaint %5zu  ratio %.3f", what, bytes,
                static_cast<double>(bytes) / static_cast<double>(minimal), full,
                static_cast<double>(bytes) / static_cast<double>(full));
    if (judged)
        std::printf("  goal <= %zu: %s\n", goal, met ? "met" : "MISSED");
    else
        std::printf("\n");
    return met || !judged;
}

} // namespace

int main() {
    const unsigned size = 100000;
    bool all = true;
    for (bool truecolor : {false, true}) {
        render::Caps caps;
        caps.utf8 = true;
        caps.sync_output = true;
        caps.truecolor = truecolor;
        caps.scroll = true;
        caps.term_cols = cols;
        caps.term_rows = rows;
        std::printf("render_bytes (80x25, UTF-8, synchronized output, %s colour)\n",
                    truecolor ? "24-bit" : "16");

        Screen start = page(4000, 4000 + 205, size);
        Screen one_cell = start;
        // Column 10 is the second hex digit of byte 3 in the row; no hex digit is 'Z', so the cell
        // is sure to change.
        one_cell.at(3, 10).ch = 'Z';
        minimal = diff_bytes(start, one_cell, caps);
        std::printf("  %-22s %5zu bytes (baseline)\n", "one cell changed", minimal);

        // Seven cells differ: two digits and a character at both the old and the new byte, and the
        // last digit of the offset in the status bar.
        Screen moved = page(4000, 4000 + 206, size);
        all &= report("cursor move", diff_bytes(start, moved, caps), full_bytes(moved, caps), 120,
                      true);
        // Down on the last row and Up on the first: the page moves by one row.
        Screen bottom = page(4000, 4000 + 475, size);
        // top and cursor move together, so the cursor stays on row 23 while 460 of the 480 bytes
        // remain on the page, one row higher.
        Screen down = page(4000 + bytes_per_row, 4000 + 475 + bytes_per_row, size);
        all &= report("Down on the last row", diff_bytes(bottom, down, caps),
                      full_bytes(down, caps), 300, true);
        Screen top = page(4000, 4000 + 5, size);
        Screen up = page(4000 - bytes_per_row, 4000 + 5 - bytes_per_row, size);
        all &= report("Up on the first row", diff_bytes(top, up, caps), full_bytes(up, caps), 300,
                      true);
        unsigned page_size = bytes_per_row * page_rows;
        Screen paged = page(4000 + page_size, 4000 + 205 + page_size, size);
        size_t full = full_bytes(paged, caps);
        // Nearly the whole page changes here, so the goal is just to cost no more than a full
        // repaint.
        all &= report("page down", diff_bytes(start, paged, caps), full, full, true);
    }
    std::printf("render_bytes: %s\n", all ? "all goals met" : "a goal was MISSED");
    // A missed goal shows only in the printed text; the exit status is 0 either way.
    return 0;
}
