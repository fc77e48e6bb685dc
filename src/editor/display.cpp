/*
 * Draws the editor's screen and sets up and restores the console around it. File bytes are read
 * into page, while screen holds the characters and colours of every cell; LoadPage fills the first
 * and colours the second, and DrawPage adds the characters and sends it all to the console. The
 * cursor is painted on the console only, so EraseCursor can bring back what was under it from
 * screen. A move therefore needs the cursor erased before its position changes and drawn after.
 */
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/attributes.h"
#include "editor/hexedit.h"
#include "util/shown_text.h"

namespace {

// High digit first: 0x3f fills the two cells with '3' and 'f'. Their colours are left as they are.
void put_hex(Cell* cells, uint8_t value) {
    static const char digits[] = "0123456789abcdef";
    cells[0].ch = static_cast<uint8_t>(digits[value >> 4]);
    cells[1].ch = static_cast<uint8_t>(digits[value & 0x0F]);
}

} // namespace

// Zero still counts as one digit; 255 in base 16 goes round the loop once and gives 2.
int digit_count(file_offset value, unsigned base) {
    int n = 1;
    while (value >= base) {
        value /= base;
        ++n;
    }
    return n;
}

int HexEdit::NoTerminal() {
    con_release();
    std::printf("\n%s: No terminal to edit on\n", escaped_text(doc.Name()).c_str());
    return -1;
}

void HexEdit::ShapePage() {
    // Each byte takes four columns, three in the hex pane and one in the ASCII pane, and the last
    // row is kept for the status. An 80 by 25 screen shows 24 rows of 20 bytes, a page of 480.
    bytes_per_row = screen_cols / 4;
    page_rows = screen_rows - 1;
    page_size = static_cast<uint32_t>(bytes_per_row * page_rows);
    std::free(page);
    std::free(screen);
    page = static_cast<uint8_t*>(Alloc(static_cast<int32_t>(page_size)));
    screen = static_cast<Cell*>(Alloc(screen_cols * screen_rows * 2));
    // Picks up the status row already on the console, which is why Start writes it first: DrawPage
    // sends the whole of screen and would otherwise overwrite that row with unset cells.
    con_get_cells(0, 0, static_cast<uint16_t>(screen_cols), static_cast<uint16_t>(screen_rows),
                  screen);
}

// Returns 0 with the first page drawn, or -1 after printing why not. The file is measured before
// the console is bound, so an empty or unreadable one never gets as far as changing the screen.
int HexEdit::Start() {
    top = 0;
    file_offset end = 0;
    const bool measured = doc.MeasureAtStart(&end);
    if (!measured || end == 0) {
        const char* why = measured ? "File empty" : std::strerror(errno);
        // The opening boxes may have taken the terminal; the text belongs on the shell's screen.
        con_release();
        std::printf("\n%s: %s\n", escaped_text(doc.Name()).c_str(), why);
        return -1;
    }

    if (con_bind_output() != 0) return NoTerminal();
    console_taken = true;
    screen_cols = con_columns();
    screen_rows = con_rows();
    // Saved before the screen is widened to at least 50 by 20, so that RestoreConsole can go back
    // to the real size.
    saved_cols = static_cast<uint16_t>(screen_cols);
    saved_rows = static_cast<uint16_t>(screen_rows);
    saved_cursor_row = con_cursor_row();
    saved_cursor_col = con_cursor_column();
    if (screen_cols < 50) {
        screen_cols = 50;
        con_set_columns(50);
    }
    if (screen_rows < 20) {
        screen_rows = 20;
        con_set_rows(20);
    }
    saved_screen = con_save_screen();
    con_fill_screen(' ', Attr(attr::normal_hex));

    WriteStatusRow();

    ShapePage();

    cursor_row = cursor_col = 0;
    entry_mode = 0;
    LoadPage();
    DrawPage();
    return 0;
}

void HexEdit::RestoreConsole() {
    if (con_rows() != saved_rows) con_set_rows(saved_rows);
    if (con_columns() != saved_cols) con_set_columns(saved_cols);
    con_set_cursor(static_cast<uint16_t>(saved_cursor_row),
                   static_cast<uint16_t>(saved_cursor_col));
    con_cursor_shape(50);
    // The saved image fits only the size it was taken at, so the size is set back first and
    // checked here; if it did not return, the image is dropped for a cleared screen and the
    // banner.
    if (con_rows() == saved_rows && con_columns() == saved_cols) {
        con_restore_screen(saved_screen);
    } else {
        std::free(saved_screen);
        con_fill_screen(' ', 0x07);
        PrintBanner();
    }
    saved_screen = nullptr;
    con_release();
    console_taken = false;
}

void HexEdit::KeepViewInFile() {
    const bool page_past_end = top > doc.Size();
    if (page_past_end) {
        // The file shrank behind the editor: the page starts on the row of its last byte.
        top = doc.Size() == 0 ? 0 : doc.Size() - 1;
        top -= top % static_cast<file_offset>(bytes_per_row);
    }
    // The cursor was past the end: it goes to the end position.
    if (!page_past_end && CursorOffset() <= doc.Size()) return;
    // The end position, one past the last byte, is a valid place for the cursor. With 20 bytes a
    // row, a file cut to 1005 bytes under a top of 1200 gets top 1004, rounded down to 1000, and
    // the cursor at row 0, column 5.
    const file_offset at = doc.Size() - top;
    cursor_row = static_cast<int32_t>(at / static_cast<file_offset>(bytes_per_row));
    cursor_col = static_cast<int32_t>(at % static_cast<file_offset>(bytes_per_row));
}

StatusWidths HexEdit::Widths() const {
    // Below 4 GiB the fields are those of 32-bit offsets; above, they hold the end position.
    if (doc.Size() <= UINT32_MAX) return {10, 9};
    // The extra hex column keeps a gap after the decimal field. A size of 5000000000 has 10
    // decimal and 9 hex digits, giving widths 10 and 10.
    return {std::max(10, digit_count(doc.Size(), 10)),
            std::max(9, digit_count(doc.Size(), 16) + 1)};
}

void HexEdit::WriteStatusRow() {
    status_widths = Widths();
    const int status_row = screen_rows - 1;
    // 28 is the length of the text DrawStatus writes at widths 10 and 9: 4 for the percentage, 10,
    // 9, 1 for the h and 4 flags. Wider fields push the name right by as much.
    const int name_column = 28 + (status_widths.decimal - 10) + (status_widths.hex - 9);
    const int name_room = screen_cols - name_column;
    const char* file_name = doc.Name();
    const size_t name_length = std::strlen(file_name);
    if (name_length > static_cast<size_t>(std::max(name_room, 0))) {
        // A long name keeps its end. On 80 columns the room is 52, so the dots and the last 41
        // characters fill columns 28 to 71, leaving one blank before the help text at 73.
        const size_t tail = static_cast<size_t>(std::max(name_room - 11, 0));
        con_write_text(static_cast<uint16_t>(status_row), static_cast<uint16_t>(name_column),
                       "...");
        con_write_text(static_cast<uint16_t>(status_row), static_cast<uint16_t>(name_column + 3),
                       file_name + name_length - tail);
    } else {
        con_write_text(static_cast<uint16_t>(status_row), static_cast<uint16_t>(name_column),
                       file_name);
    }
    con_fill_attr(static_cast<uint16_t>(status_row), 0, static_cast<uint16_t>(screen_cols), 1,
                  Attr(attr::status_bar));
    con_write_text(static_cast<uint16_t>(status_row), static_cast<uint16_t>(screen_cols - 7),
                   "F1=Help");
}

void HexEdit::RewriteStatusRow() {
    const uint16_t row = static_cast<uint16_t>(screen_rows - 1);
    std::string blank(static_cast<size_t>(screen_cols), ' ');
    con_write_text(row, 0, blank.c_str());
    WriteStatusRow();
    // Copied back into screen, or the next DrawPage would bring the old row back.
    con_get_cells(row, 0, static_cast<uint16_t>(screen_cols), 1, &ScreenCell(row, 0));
}

void HexEdit::ReloadPage() {
    // LoadPage reads from wherever the stream stands, so the seek must come first.
    fseeko(doc.Stream(), static_cast<off_t>(top), SEEK_SET);
    LoadPage();
}

void HexEdit::LoadPage() {
    // Short at the end of the file; positions from page_count on are drawn blank.
    page_count = static_cast<int32_t>(std::fread(page, 1, page_size, doc.Stream()));
    ColourPage();
}

void HexEdit::ColourChange(uint32_t pos, uint8_t new_byte) {
    const int ascii_col = 3 * bytes_per_row;
    // The pending byte replaces the file's byte in page as well, so DrawPage shows the edited
    // value.
    page[pos] = new_byte;
    Cell* row = &ScreenCell(static_cast<int>(pos) / bytes_per_row, 0);
    int j = static_cast<int>(pos) % bytes_per_row;
    row[3 * j].attr = row[3 * j + 1].attr = Attr(attr::change_hex);
    row[ascii_col + j].attr = Attr(attr::change_ascii);
}

// Later layers win: normal colours, then pending changes, then the marked block, whose two ends
// are both included. Nothing reaches the console until DrawPage.
void HexEdit::ColourPage() {
    const int ascii_col = 3 * bytes_per_row;
    for (int r = 0; r < page_rows; ++r)
        for (int j = 0; j < bytes_per_row; ++j) {
            Cell* row = &ScreenCell(r, 0);
            row[3 * j].attr = row[3 * j + 1].attr = row[3 * j + 2].attr = Attr(attr::normal_hex);
            row[ascii_col + j].attr = Attr(attr::normal_ascii);
        }
    if (doc.ChangeCount() != 0) {
        uint64_t at = top;
        ChangeRecord change{};
        while (doc.Changes().NextAt(at, &change) &&
               change.offset < static_cast<uint64_t>(top) + static_cast<uint64_t>(page_count)) {
            ColourChange(static_cast<uint32_t>(change.offset - top), change.new_byte);
            // Stepping past the change just handled is what moves the search on to the next one.
            at = change.offset + 1;
        }
    }
    if (marking) {
        for (int r = 0; r < page_rows; ++r)
            for (int j = 0; j < bytes_per_row; ++j) {
                const file_offset o = top + static_cast<file_offset>(r * bytes_per_row + j);
                if (o < block_start || o > block_end) continue;
                Cell* row = &ScreenCell(r, 0);
                row[3 * j].attr = row[3 * j + 1].attr = row[3 * j + 2].attr = Attr(attr::block_hex);
                row[ascii_col + j].attr = Attr(attr::block_ascii);
            }
    }
}

void HexEdit::DrawPage() {
    const int ascii_col = 3 * bytes_per_row;
    for (int r = 0; r < page_rows; ++r) {
        Cell* row = &ScreenCell(r, 0);
        for (int j = 0; j < bytes_per_row; ++j) {
            int pos = r * bytes_per_row + j;
            if (pos < page_count) {
                put_hex(&row[3 * j], page[pos]);
                row[ascii_col + j].ch = page[pos];
            } else {
                row[3 * j].ch = row[3 * j + 1].ch = row[ascii_col + j].ch = ' ';
            }
        }
    }
    con_put_cells(0, 0, static_cast<uint16_t>(screen_cols), static_cast<uint16_t>(screen_rows),
                  screen);
    DrawCursor();
}

void HexEdit::DrawByte(int32_t position, uint8_t value, uint8_t attr_index) {
    const int r = position / bytes_per_row;
    const int j = position % bytes_per_row;
    Cell* row = &ScreenCell(r, 0);
    put_hex(&row[3 * j], value);
    row[3 * j].attr = row[3 * j + 1].attr = row[3 * j + 2].attr = Attr(attr_index);
    Cell& ch = row[3 * bytes_per_row + j];
    ch.ch = value;
    // The ASCII colour is expected right after its hex colour in the attribute numbering.
    ch.attr = Attr(attr_index + 1);
    con_put_cells(static_cast<uint16_t>(r), static_cast<uint16_t>(3 * j), 2, 1, &row[3 * j]);
    con_put_cells(static_cast<uint16_t>(r), static_cast<uint16_t>(3 * bytes_per_row + j), 1, 1,
                  &ch);
}

void HexEdit::DrawCursor() {
    con_cursor_shape(100);
    const uint16_t row = static_cast<uint16_t>(cursor_row);
    // Mode 2 puts the cursor in the ASCII pane; modes 0 and 1 are the first and second hex digit
    // of the byte. Both panes are highlighted whichever is in use.
    if (entry_mode == 2)
        con_set_cursor(row, static_cast<uint16_t>(3 * bytes_per_row + cursor_col));
    else
        con_set_cursor(row, static_cast<uint16_t>(3 * cursor_col + entry_mode));
    con_fill_attr(row, static_cast<uint16_t>(3 * cursor_col), 2, 1, Attr(attr::cursor_hex));
    con_write_attr(row, static_cast<uint16_t>(3 * bytes_per_row + cursor_col),
                   Attr(attr::cursor_ascii));
    DrawStatus();
}

void HexEdit::EraseCursor() {
    con_hide_cursor();
    const uint16_t row = static_cast<uint16_t>(cursor_row);
    con_put_cells(row, static_cast<uint16_t>(3 * cursor_col), 2, 1,
                  &ScreenCell(cursor_row, 3 * cursor_col));
    con_put_cells(row, static_cast<uint16_t>(3 * bytes_per_row + cursor_col), 1, 1,
                  &ScreenCell(cursor_row, 3 * bytes_per_row + cursor_col));
    // A cursor on the second hex digit goes back to the first, so the next byte starts whole.
    if (entry_mode == 1) entry_mode = 0;
}

void HexEdit::DrawStatus() {
    // A length change across 4 GiB moves the file name.
    const StatusWidths widths = Widths();
    if (widths.decimal != status_widths.decimal || widths.hex != status_widths.hex)
        RewriteStatusRow();
    const file_offset o = CursorOffset();
    char text[80];
    std::snprintf(text, sizeof text, "%3u%%%*llu%*llxh%c%c%c%c", Percent(o, doc.Size()),
                  widths.decimal, static_cast<unsigned long long>(o), widths.hex,
                  static_cast<unsigned long long>(o), marking ? 'B' : ' ',
                  doc.ReadOnly() ? 'R' : ' ', entry_mode == 2 ? 'A' : 'H',
                  HasUnsavedWork() ? '*' : ' ');
    con_write_text(static_cast<uint16_t>(screen_rows - 1), 0, text);
}

file_offset HexEdit::CursorOffset() const {
    return top + static_cast<file_offset>(cursor_row * bytes_per_row + cursor_col);
}

uint32_t HexEdit::Percent(file_offset a, file_offset b) {
    if (b == 0) return 0;
    if (a >= b) return 100;
    if (b <= UINT32_MAX) {
        // The 32-bit rule, kept so that files below 4 GiB show the percentages they always did.
        if (a <= 42949672u) return static_cast<uint32_t>(a * 100u / b);
        // Since a is below b, b is large enough here that b / 100 is not zero. For 50000000 of
        // 200000000 this is 50000000 / 2000000, or 25.
        return static_cast<uint32_t>(a / (b / 100u));
    }
    __extension__ using wide = unsigned __int128;
    // The product with 100 can pass 64 bits for very large offsets, hence the wider type.
    return static_cast<uint32_t>(static_cast<wide>(a) * 100u / b);
}
