#pragma once

#include <cstddef>
#include <cstdint>

#include "editor/document/file_offset.h"

// The number of digits of value written in base.
int digit_count(file_offset value, unsigned base);

// Columns of the status bar's decimal and hexadecimal offset fields.
struct StatusWidths {
    int decimal;
    int hex;
};

// The offset fields' widths for a file of this size: those of 32-bit offsets below 4 GiB,
// wide enough for the end position above.
StatusWidths status_widths(file_offset file_size);
// The status row's column where the offset fields end and the file name begins.
int status_end_column(StatusWidths widths);

// Where typed keys go: the hex digits or the characters.
enum class Pane { hex, ascii };

// How the page is laid out: digits and characters alone, four cells a byte; or an offset
// column before 16 or 32 bytes a row.
enum class Layout : uint8_t { plain, offsets16, offsets32 };

// How a grid of cols x rows holds the page: every row but the status bar's, the digits
// of a row from hex_column, its characters from char_column.
struct PageShape {
    int bytes_per_row;
    int rows;
    size_t size;
    int hex_column = 0;
    int char_column = 0;
};
// The plain layout: four cells a byte (two digits, a space, the character).
PageShape shape_page(int cols, int rows);
// Whether cols columns hold the layout with an offset column of offset_digits digits.
bool layout_fits(Layout layout, int cols, int offset_digits);
// The page in the layout, or in the plain one where the columns do not hold it.
PageShape shape_page(int cols, int rows, Layout layout, int offset_digits);
// The layout Alt+V goes to after this one: the next that the columns hold.
Layout next_layout(Layout now, int cols, int offset_digits);

// Where a grid cell lies on the page: the byte's index on the page and its pane; false
// off the bytes (the offset column, the gaps, the status bar and past it).
bool byte_at_cell(const PageShape& shape, int row, int col, int* index, Pane* pane);

// A page top and the cursor's cell on it.
struct PagePlace {
    file_offset top;
    int row;
    int col;
};

// The place that shows the byte at offset on screen row wanted_row, or on the nearest
// row above it that exists (never below last_row); the page starts on a whole row.
PagePlace place_on_row(file_offset at, int wanted_row, int last_row, int bytes_per_row);

// The place kept inside a file of size bytes: a page that starts at or past the end starts
// on the row of its last byte instead, and a cursor past the end goes to the end position.
PagePlace keep_in_file(PagePlace place, file_offset size, int bytes_per_row);

// What the page shows of the file: its geometry in the grid, the page top and the cursor,
// the pane keys go to, the marked block, and the page's bytes as last read.
class PageView {
  public:
    PageView() = default;
    ~PageView();
    PageView(const PageView&) = delete;
    PageView& operator=(const PageView&) = delete;

    // The grid's size, the part of it the window shows (shown_cols x shown_rows, the
    // whole grid but in a window below the smallest grid) and the page shaped for that
    // part; bytes (malloc'ed, page size long) is the page's buffer from now on. The page
    // holds no bytes until they are loaded.
    void Shape(int cols, int rows, int shown_cols, int shown_rows, const PageShape& page,
               uint8_t* bytes);

    int Cols() const { return cols; }
    int Rows() const { return rows; }
    int ShownCols() const { return shown_cols; }
    int ShownRows() const { return shown_rows; }
    const PageShape& Shape() const { return shape; }
    int BytesPerRow() const { return shape.bytes_per_row; }
    int PageRows() const { return shape.rows; }
    size_t PageSize() const { return shape.size; }
    // Grid columns of the digits and of the characters of a row.
    int HexColumn() const { return shape.hex_column; }
    int CharColumn() const { return shape.char_column; }
    // The grid's last row, which the device keeps on the window's last row.
    int StatusRow() const { return rows - 1; }

    // The page's bytes from the top: count of them (fewer than the page's size at the end
    // of the file), the buffer they are written into.
    int Count() const { return count; }
    bool Full() const { return static_cast<size_t>(count) == shape.size; }
    void SetCount(int bytes) { count = bytes; }
    uint8_t* Bytes() { return bytes; }
    uint8_t Byte(int index) const { return bytes[index]; }
    // The byte at offset, when the page holds it.
    bool Holds(file_offset offset) const {
        return offset >= place.top && offset - place.top < static_cast<file_offset>(count);
    }

    file_offset Top() const { return place.top; }
    int CursorRow() const { return place.row; }
    int CursorCol() const { return place.col; }
    // The cursor's place on the page and in the file.
    int CursorIndex() const { return place.row * shape.bytes_per_row + place.col; }
    file_offset CursorOffset() const { return place.top + static_cast<file_offset>(CursorIndex()); }
    PagePlace Place() const { return place; }
    void MoveTo(PagePlace to) { place = to; }
    void SetTop(file_offset top) { place.top = top; }
    void SetCursor(int row, int col) {
        place.row = row;
        place.col = col;
    }
    // The cursor on the offset, which lies on the page (at most one past its last byte).
    void CursorTo(file_offset offset);
    // The page scrolled by a row; the cursor keeps its cell.
    void RowDown() { place.top += static_cast<file_offset>(shape.bytes_per_row); }
    void RowUp() { place.top -= static_cast<file_offset>(shape.bytes_per_row); }
    // The place kept inside a file of size bytes (keep_in_file).
    void KeepInFile(file_offset size) { place = keep_in_file(place, size, shape.bytes_per_row); }

    Pane pane() const { return pane_now; }
    void SetPane(Pane pane) {
        pane_now = pane;
        low_digit = false;
    }
    // In the hex pane, after the first digit of a byte: the next digit is its low one.
    bool LowDigit() const { return low_digit; }
    void StartLowDigit() { low_digit = true; }
    // Anything but the next digit starts the following byte from its high digit again.
    void EndDigit() { low_digit = false; }
    // The grid column of the terminal's cursor: the digit or character typed next.
    int CursorColumn() const;

    // The marked block, both ends included, while a Shift movement marks it.
    bool Marking() const { return marking; }
    file_offset BlockStart() const { return block_start; }
    file_offset BlockEnd() const { return block_end; }
    void Mark(file_offset start, file_offset end) {
        marking = true;
        block_start = start;
        block_end = end;
    }
    void Unmark() { marking = false; }
    bool InBlock(file_offset offset) const {
        return marking && offset >= block_start && offset <= block_end;
    }

  private:
    int cols = 0;
    int rows = 0;
    int shown_cols = 0;
    int shown_rows = 0;
    PageShape shape{0, 0, 0, 0, 0};
    PagePlace place{0, 0, 0};
    int count = 0;
    uint8_t* bytes = nullptr;
    Pane pane_now = Pane::hex;
    bool low_digit = false;
    bool marking = false;
    file_offset block_start = 0;
    file_offset block_end = 0;
};
