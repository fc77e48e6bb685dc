/*
 * Keeps an in-memory grid of character cells, with a cursor, and hands it to the terminal device
 * as whole frames. The con_ functions that write or resize change the one shared screen object and
 * set its dirty flag; nothing reaches the terminal until con_present passes the grid to
 * term::present. con_bind_output has to come first, since presenting and window checks do nothing
 * while the screen is unbound, and con_release ends that state. A pacer, fed with times from a
 * replaceable clock, answers when a frame is due.
 */
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "console/console.h"
#include "console/frame_pacing.h"
#include "console/terminal.h"

namespace {

struct Screen {
    bool bound = false;
    int cols = 0;
    int rows = 0;
    // Row by row, cols * rows cells: the cell at (row, col) is at row * cols + col, so grid, cols
    // and rows have to change together.
    std::vector<Cell> grid;
    // The real window, which is smaller than the grid when the grid keeps a minimum size.
    int window_cols = 0;
    int window_rows = 0;
    int cursor_row = 0;
    int cursor_col = 0;
    uint8_t cursor_size = 25;
    bool cursor_visible = true;
    Cell* dimmed = nullptr; // the one saved image of con_dim_screen
    // Set by every change, so a poll that finds nothing new sends no frame.
    bool dirty = true;
};

Screen screen;

// A steady clock never runs backwards, but its starting point is arbitrary, so only differences
// between two readings mean anything.
uint64_t steady_ms() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

uint64_t (*clock_ms)() = steady_ms;
FramePacer pacer;

constexpr Cell blank_cell{' ', 0x07};

Cell* cell_at(int row, int col) {
    if (row < 0 || col < 0 || row >= screen.rows || col >= screen.cols) return nullptr;
    return &screen.grid[static_cast<size_t>(row) * static_cast<size_t>(screen.cols) +
                        static_cast<size_t>(col)];
}

// Keeps the overlapping top left part and blanks the rest. Cells are copied one by one because
// their index depends on the width: going from 80 to 100 columns, the start of row 1 moves from
// index 80 to 100. Pointers into the old grid are invalid afterwards.
void resize_grid(int cols, int rows, bool ask_terminal = true) {
    screen.dirty = true;
    std::vector<Cell> grid(static_cast<size_t>(cols) * static_cast<size_t>(rows), blank_cell);
    for (int r = 0; r < rows && r < screen.rows; ++r)
        for (int c = 0; c < cols && c < screen.cols; ++c)
            grid[static_cast<size_t>(r) * static_cast<size_t>(cols) + static_cast<size_t>(c)] =
                *cell_at(r, c);
    // Swapped in only after the copy, because cell_at reads the old grid through the old cols and
    // rows.
    screen.grid.swap(grid);
    screen.cols = cols;
    screen.rows = rows;
    if (ask_terminal) term::request_size(cols, rows);
}

// Visits the part of a rectangle that lies on the grid; index is the cell's place in
// the caller's row-by-row array.
template <typename F>
void for_each_cell(uint16_t row, uint16_t column, uint16_t width, uint16_t height, F f) {
    for (int r = 0; r < height; ++r) {
        int y = row + r;
        if (y >= screen.rows) break;
        for (int c = 0; c < width; ++c) {
            int x = column + c;
            if (x >= screen.cols) break;
            // The index uses the full width even when columns are clipped, so the caller's array
            // stays aligned. With 80 columns, a rectangle 4 wide at column 78 visits indexes 0 and
            // 1, then 4 and 5 in its second row.
            f(*cell_at(y, x), static_cast<size_t>(r) * width + static_cast<size_t>(c));
        }
    }
}

} // namespace

// The grid is set up and bound even when no terminal could be taken; -1 only reports that. A call
// while already bound returns 0 and leaves the contents alone.
int con_bind_output() {
    if (screen.bound) return 0;
    bool taken = term::take_over();
    int cols = 80, rows = 25;
    term::window_size(&cols, &rows);
    screen.grid.assign(static_cast<size_t>(cols) * static_cast<size_t>(rows), blank_cell);
    screen.cols = cols;
    screen.rows = rows;
    screen.window_cols = cols;
    screen.window_rows = rows;
    screen.cursor_row = screen.cursor_col = 0;
    screen.cursor_size = 25;
    screen.cursor_visible = true;
    screen.bound = true;
    screen.dirty = true;
    return taken ? 0 : -1;
}

void con_present() {
    if (!screen.bound || (!screen.dirty && !term::wants_frame())) return;
    screen.dirty = false;
    pacer.Presented(clock_ms());
    // The frame points straight into the grid's storage rather than at a copy, and a hidden cursor
    // is passed as size 0.
    term::present(term::Frame{screen.grid.data(), screen.cols, screen.rows, screen.cursor_row,
                              screen.cursor_col, screen.cursor_visible ? screen.cursor_size : 0});
}

bool con_frame_due(bool input_waiting) {
    return pacer.Due(input_waiting, clock_ms());
}

void con_present_while_busy() {
    if (pacer.DueWhileBusy(clock_ms())) con_present();
}

int con_wait_limit() {
    return pacer.WaitLimit(clock_ms());
}

// Null brings back the steady clock.
void con_set_clock(uint64_t (*now_ms)()) {
    clock_ms = now_ms ? now_ms : steady_ms;
}

void con_set_pacing(int hold_ms, int settle_ms) {
    pacer.Configure(hold_ms, settle_ms);
}

void con_release() {
    if (!screen.bound) return;
    term::give_back();
    std::free(screen.dimmed);
    screen.dimmed = nullptr;
    screen.bound = false;
}

uint16_t con_columns() {
    return static_cast<uint16_t>(screen.cols);
}
uint16_t con_rows() {
    return static_cast<uint16_t>(screen.rows);
}
int16_t con_cursor_row() {
    return static_cast<int16_t>(screen.cursor_row);
}
int16_t con_cursor_column() {
    return static_cast<int16_t>(screen.cursor_col);
}
uint8_t con_cursor_size() {
    return screen.cursor_visible ? screen.cursor_size : 0;
}

int con_set_cursor(uint16_t row, uint16_t column) {
    screen.dirty = true;
    screen.cursor_row = row;
    screen.cursor_col = column;
    return 1;
}

int con_cursor_shape(uint8_t size) {
    screen.dirty = true;
    if (size == 0) {
        screen.cursor_visible = false;
        screen.cursor_size = 100;
    } else {
        screen.cursor_visible = true;
        screen.cursor_size = size;
    }
    return 1;
}

int con_hide_cursor() {
    return con_cursor_shape(0);
}

int con_write_attr(uint16_t row, uint16_t column, uint8_t attr) {
    screen.dirty = true;
    if (Cell* cell = cell_at(row, column)) cell->attr = attr;
    return 1;
}

void con_fill_attr(uint16_t row, uint16_t column, uint16_t width, uint16_t height, uint8_t attr) {
    screen.dirty = true;
    for_each_cell(row, column, width, height, [attr](Cell& cell, size_t) { cell.attr = attr; });
}

int con_write_char(uint16_t row, uint16_t column, uint8_t ch) {
    screen.dirty = true;
    if (Cell* cell = cell_at(row, column)) cell->ch = ch;
    return 1;
}

int con_write_text(uint16_t row, uint16_t column, const char* text) {
    screen.dirty = true;
    // Text that passes the end of a row goes on at the start of the next one.
    size_t place = static_cast<size_t>(row) * static_cast<size_t>(screen.cols) + column;
    for (const char* p = text; *p && place < screen.grid.size(); ++p, ++place)
        screen.grid[place].ch = static_cast<uint8_t>(*p);
    return 1;
}

void con_put_cells(uint16_t row, uint16_t column, uint16_t width, uint16_t height,
                   const Cell* cells) {
    screen.dirty = true;
    for_each_cell(row, column, width, height, [cells](Cell& cell, size_t i) { cell = cells[i]; });
}

void con_get_cells(uint16_t row, uint16_t column, uint16_t width, uint16_t height, Cell* cells) {
    for_each_cell(row, column, width, height, [cells](Cell& cell, size_t i) { cells[i] = cell; });
}

// The caller owns the malloc'ed copy and can hand it to con_restore_screen, which frees it. At
// least one byte is requested, so null means that memory ran out and not that the grid is empty.
Cell* con_save_screen() {
    size_t n = screen.grid.size();
    Cell* copy = static_cast<Cell*>(std::malloc(n ? n * sizeof(Cell) : 1));
    if (!copy) return nullptr;
    if (n) std::memcpy(copy, screen.grid.data(), n * sizeof(Cell));
    return copy;
}

void con_restore_screen(Cell* cells) {
    screen.dirty = true;
    if (!cells) return;
    std::memcpy(screen.grid.data(), cells, screen.grid.size() * sizeof(Cell));
    std::free(cells);
}

void con_dim_screen() {
    screen.dirty = true;
    std::free(screen.dimmed);
    screen.dimmed = con_save_screen();
    for (Cell& cell : screen.grid) cell.attr = 0x08;
}

void con_undim_screen() {
    if (!screen.dimmed) return;
    con_restore_screen(screen.dimmed);
    // con_restore_screen has already freed the image; clearing the pointer keeps con_release or
    // the next con_dim_screen from freeing it again.
    screen.dimmed = nullptr;
}

int con_fill_screen(uint8_t ch, uint8_t attr) {
    screen.dirty = true;
    for (Cell& cell : screen.grid) cell = Cell{ch, attr};
    return 1;
}

// Records the new window size but leaves the grid as it is; con_fit_window resizes that. The
// outputs are written only when the result is true, and the device reports each change once, so a
// true result must not be ignored.
bool con_window_changed(uint16_t* cols, uint16_t* rows) {
    if (!screen.bound || !term::window_changed()) return false;
    int c = screen.cols, r = screen.rows;
    term::window_size(&c, &r);
    *cols = static_cast<uint16_t>(c);
    *rows = static_cast<uint16_t>(r);
    screen.window_cols = c;
    screen.window_rows = r;
    pacer.Resized(clock_ms());
    return true;
}

void con_window_size(uint16_t* cols, uint16_t* rows) {
    *cols = static_cast<uint16_t>(screen.window_cols);
    *rows = static_cast<uint16_t>(screen.window_rows);
}

void con_fit_window(uint16_t cols, uint16_t rows) {
    // No size is requested from the terminal here, unlike in con_set_columns and con_set_rows.
    resize_grid(cols, rows, false);
}

int con_set_columns(uint16_t columns) {
    resize_grid(columns, screen.rows);
    return 1;
}

int con_set_rows(uint16_t rows) {
    resize_grid(screen.cols, rows);
    return 1;
}
