/*
 * Takes the terminal, draws the page and gives the terminal back. Start measures the file, binds
 * the output, shapes the page and loads it; RestoreConsole undoes the terminal part. LoadPage
 * fills the view's buffer from the stream and lays the pending changes over it, and the drawing
 * methods work from that buffer. Render and DimPage both draw the page cells first, then the
 * search hits, the compared half and the status row. The flag console_taken keeps them from
 * drawing before Start has the terminal.
 */
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config/attributes.h"
#include "editor/hexedit.h"
#include "util/shown_text.h"

// Sets the characters of two cells, high digit first: 0x4D gives '4' and 'd'. The attributes are
// left to the caller.
void put_hex(Cell* cells, uint8_t value) {
    static const char digits[] = "0123456789abcdef";
    cells[0].ch = static_cast<uint8_t>(digits[value >> 4]);
    cells[1].ch = static_cast<uint8_t>(digits[value & 0x0F]);
}

int HexEdit::NoTerminal() {
    con_release();
    std::printf("\n%s: No terminal to edit on\n", escaped_text(doc.Name()).c_str());
    return -1;
}

// The view gets both the grid's size and the part of it that can be seen. Only the seen part
// decides the page's shape, and the byte buffer is allocated to fit that shape, so a change of
// layout has to come through here.
void HexEdit::ShapePage(int cols, int rows, int shown_cols, int shown_rows) {
    shown_cols = std::min(cols, shown_cols);
    shown_rows = std::min(rows, shown_rows);
    PageShape shape = shape_page(shown_cols, shown_rows, layout, DumpWidth());
    // A comparison takes the lower half of the rows.
    if (compared)
        shape = compared_page.Split(shape);
    else
        compared_page.Unsplit();
    view.Shape(cols, rows, shown_cols, shown_rows, shape,
               static_cast<uint8_t*>(Alloc(static_cast<int32_t>(shape.size))));
}

// Returns 0 once the page is on the screen and -1 when there is nothing to edit or no terminal.
// The file is measured first, so a failure there ends before the screen is taken over.
int HexEdit::Start() {
    file_offset end = 0;
    const bool measured = doc.MeasureAtStart(&end);
    if (!measured || end == 0) {
        // errno is read before con_release, which could change it.
        const char* why = measured ? "File empty" : std::strerror(errno);
        // The opening boxes may have taken the terminal; the text belongs on the shell's screen.
        con_release();
        std::printf("\n%s: %s\n", escaped_text(doc.Name()).c_str(), why);
        return -1;
    }

    if (con_bind_output() != 0) return NoTerminal();
    console_taken = true;
    int cols = con_columns();
    int rows = con_rows();
    // A window below the smallest grid shows its top left part: the page is laid out for that.
    const int shown_cols = cols, shown_rows = rows;
    // The size is kept before it is raised to the minimum below, so RestoreConsole can go back to
    // it. A window of 40 columns is then worked as a grid of 50 with 40 shown.
    saved_cols = static_cast<uint16_t>(cols);
    saved_rows = static_cast<uint16_t>(rows);
    saved_cursor_row = con_cursor_row();
    saved_cursor_col = con_cursor_column();
    if (cols < 50) {
        cols = 50;
        con_set_columns(50);
    }
    if (rows < 20) {
        rows = 20;
        con_set_rows(20);
    }
    saved_screen = con_save_screen();
    // The cells past the page's columns keep this for the run.
    con_fill_screen(' ', Attr(attr::normal_hex));

    ShapePage(cols, rows, shown_cols, shown_rows);

    view.MoveTo({0, 0, 0});
    view.SetPane(Pane::hex);
    LoadPage();
    Render();
    LoadBookmarks();
    return 0;
}

// The size is set back before the screen, because the saved picture is put back only if the
// terminal has its old size again. Otherwise the picture is freed here and a blank screen with the
// banner takes its place. The pointer is cleared in both cases.
void HexEdit::RestoreConsole() {
    if (con_rows() != saved_rows) con_set_rows(saved_rows);
    if (con_columns() != saved_cols) con_set_columns(saved_cols);
    con_set_cursor(static_cast<uint16_t>(saved_cursor_row),
                   static_cast<uint16_t>(saved_cursor_col));
    con_cursor_shape(50);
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

// Needed when the file's bytes or the stream's position may have changed since the page was read.
void HexEdit::ReloadPage() {
    fseeko(doc.Stream(), static_cast<off_t>(view.Top()), SEEK_SET);
    LoadPage();
}

// Reads from where the stream stands without seeking, so the stream must already be at view.Top().
// Near the end of the file fewer bytes arrive than the page holds, and that count limits what is
// drawn as bytes.
void HexEdit::LoadPage() {
    const int count = static_cast<int>(std::fread(view.Bytes(), 1, view.PageSize(), doc.Stream()));
    view.SetCount(count);
    // The buffer holds the bytes as on disk until this call puts the pending changes over them.
    doc.ApplyChanges(view.Bytes(), view.Top(), static_cast<uint32_t>(count));
    LoadCompared();
}

// Builds one row of cells at a time: the offset column if there is one, three cells for each byte,
// a gap, then the characters. Attributes are settled in steps, a later one winning: change,
// difference, bookmark, block, cursor.
void HexEdit::DrawPageCells(bool with_cursor) {
    const int per_row = view.BytesPerRow();
    const int hex_col = view.HexColumn();
    const int char_col = view.CharColumn();
    const file_offset top = view.Top();
    // Kept from turn to turn: the page is drawn before every wait.
    static std::vector<Cell> line;
    // Sized on every call, as the layout may have changed since the last one.
    line.resize(static_cast<size_t>(char_col + per_row));
    const uint8_t normal_hex = Attr(attr::normal_hex), normal_ascii = Attr(attr::normal_ascii);
    // The offset column and the gap before the characters, in the layouts that have them.
    for (int i = 0; i < hex_col; ++i) line[static_cast<size_t>(i)] = Cell{' ', normal_hex};
    for (int i = hex_col + 3 * per_row; i < char_col; ++i)
        line[static_cast<size_t>(i)] = Cell{' ', normal_hex};
    // Two columns stay blank between the offset and the bytes, so a hex column at 10 leaves 8
    // digits. Without an offset column this is negative, and it is not used.
    const int digits = hex_col - 2;
    // The changed bytes of the page, in offset order.
    file_offset changed = doc.NextChange(top);
    // Like changed, this holds the next offset to look out for. Since the loops go through the
    // page in rising order, each is looked up again only after a hit, not for every byte.
    file_offset marked = bookmarks.NextAt(top);
    for (int r = 0; r < view.PageRows(); ++r) {
        if (hex_col > 0) {
            // A row that starts on the end position still gets its offset; later rows get blanks.
            // With 32 bytes at 16 a row, the row at 32 is numbered and the one at 48 is not.
            const file_offset row_offset = top + static_cast<file_offset>(r * per_row);
            char text[24];
            if (row_offset <= doc.Size())
                std::snprintf(text, sizeof text, "%0*llx", digits,
                              static_cast<unsigned long long>(row_offset));
            else
                std::snprintf(text, sizeof text, "%*s", digits, "");
            for (int i = 0; i < digits; ++i)
                line[static_cast<size_t>(i)].ch = static_cast<uint8_t>(text[i]);
        }
        for (int j = 0; j < per_row; ++j) {
            const int pos = r * per_row + j;
            const file_offset o = top + static_cast<file_offset>(pos);
            Cell* hex = &line[static_cast<size_t>(hex_col + 3 * j)];
            Cell& ch = line[static_cast<size_t>(char_col + j)];
            uint8_t hex_attr = normal_hex, char_attr = normal_ascii;
            // Only the block changes the separator, so a marked block shows as an unbroken band
            // while other markings colour just the digits.
            uint8_t separator = hex_attr;
            // A bookmark shows over a difference, which the lower half still shows.
            const bool differs = compared && DiffersAt(static_cast<size_t>(pos));
            if (pos < view.Count()) {
                put_hex(hex, view.Byte(pos));
                ch.ch = shown_glyph(encoding, view.Byte(pos));
                if (o == changed) {
                    hex_attr = Attr(attr::change_hex);
                    char_attr = Attr(attr::change_ascii);
                    changed = doc.NextChange(o + 1);
                }
                if (differs) {
                    hex_attr = difference_attr(hex_attr);
                    char_attr = difference_attr(char_attr);
                }
                if (o == marked) {
                    hex_attr = bookmark_attr(hex_attr);
                    char_attr = bookmark_attr(char_attr);
                    marked = bookmarks.NextAt(o + 1);
                }
            } else {
                // Positions past the last byte are blank, but they can still be coloured as
                // differences in a comparison.
                hex[0].ch = hex[1].ch = ch.ch = ' ';
                if (differs) {
                    hex_attr = difference_attr(hex_attr);
                    char_attr = difference_attr(char_attr);
                }
            }
            hex[2].ch = ' ';
            if (view.InBlock(o)) {
                hex_attr = separator = Attr(attr::block_hex);
                char_attr = Attr(attr::block_ascii);
            }
            // The cursor replaces the colours of the digits and the character and leaves the
            // separator with the block's colour.
            if (with_cursor && r == view.CursorRow() && j == view.CursorCol()) {
                hex_attr = Attr(attr::cursor_hex);
                char_attr = Attr(attr::cursor_ascii);
            }
            hex[0].attr = hex[1].attr = hex_attr;
            hex[2].attr = separator;
            ch.attr = char_attr;
        }
        con_put_cells(static_cast<uint16_t>(r), 0, static_cast<uint16_t>(line.size()), 1,
                      line.data());
    }
}

// The order of writing matters: the row is blanked, the name goes in, the whole row gets its
// colour, then the encoding, the help hint and the position text are written over it.
void HexEdit::DrawStatusRow() {
    const StatusWidths widths = status_widths(doc.Size());
    const uint16_t row = static_cast<uint16_t>(view.StatusRow());
    const int cols = view.ShownCols();
    static std::string blank;
    blank.assign(static_cast<size_t>(cols), ' ');
    con_write_text(row, 0, blank.c_str());
    const int name_column = status_end_column(widths);
    // Another encoding than code page 437 is named before "F1=Help", in the name's room.
    const char* code_page = encoding == Encoding::cp437 ? "" : encoding_name(encoding);
    // Counts the encoding's name and one blank, so five letters take 6 columns from the name's
    // room.
    const int code_page_width = code_page[0] ? static_cast<int>(std::strlen(code_page)) + 1 : 0;
    const int name_room = cols - name_column - code_page_width;
    const std::string name = ShownName();
    const size_t name_length = name.size();
    if (name_length > static_cast<size_t>(std::max(name_room, 0))) {
        // The end of a long name is kept, where the file's own name stands. With a room of 40, the
        // dots take 3 columns and the tail 29, which leaves 8 for "F1=Help" and a blank before it.
        const size_t tail = static_cast<size_t>(std::max(name_room - 11, 0));
        con_write_text(row, static_cast<uint16_t>(name_column), "...");
        con_write_text(row, static_cast<uint16_t>(name_column + 3),
                       name.c_str() + name_length - tail);
    } else {
        con_write_text(row, static_cast<uint16_t>(name_column), name.c_str());
    }
    con_fill_attr(row, 0, static_cast<uint16_t>(cols), 1, Attr(attr::status_bar));
    if (code_page[0]) {
        con_write_text(row, static_cast<uint16_t>(cols - 8 - code_page_width), " ");
        con_write_text(row, static_cast<uint16_t>(cols - 7 - code_page_width), code_page);
    }
    con_write_text(row, static_cast<uint16_t>(cols - 7), "F1=Help");

    const file_offset o = CursorOffset();
    char text[80];
    // The letters at the end stand for a marked block, a read-only file, the pane in use and
    // unsaved work.
    std::snprintf(text, sizeof text, "%3u%%%*llu%*llxh%c%c%c%c", Percent(o, doc.Size()),
                  widths.decimal, static_cast<unsigned long long>(o), widths.hex,
                  static_cast<unsigned long long>(o), view.Marking() ? 'B' : ' ',
                  doc.ReadOnly() ? 'R' : ' ', view.pane() == Pane::ascii ? 'A' : 'H',
                  HasUnsavedWork() ? '*' : ' ');
    con_write_text(row, 0, text);
}

// The hits and the compared half are drawn after the page cells, which would otherwise overwrite
// them.
void HexEdit::Render() {
    if (!console_taken) return;
    DrawPageCells(true);
    MarkHits();
    DrawComparedHalf();
    DrawStatusRow();
    con_cursor_shape(100);
    con_set_cursor(static_cast<uint16_t>(view.CursorRow()),
                   static_cast<uint16_t>(view.CursorColumn()));
}

void HexEdit::DimPage() {
    // A box takes the keys: the next digit typed on the page starts a byte of its own.
    view.EndDigit();
    if (console_taken) {
        // Drawn without the cursor's colours, so the page under a box shows no active position.
        DrawPageCells(false);
        MarkHits();
        DrawComparedHalf();
        DrawStatusRow();
        con_hide_cursor();
    }
    con_dim_screen();
}

// The counterpart of DimPage. The full redraw also shows what the command changed in the meantime.
void HexEdit::UndimPage() {
    con_undim_screen();
    Render();
}

std::string HexEdit::ShownName() const {
    return glyph_text(doc.Name());
}

file_offset HexEdit::CursorOffset() const {
    return view.CursorOffset();
}

// Gives 0 to 100, rounded down in the exact cases. The first test also keeps b from being a zero
// divisor, and an a at or past b counts as 100.
uint32_t HexEdit::Percent(file_offset a, file_offset b) {
    if (b == 0) return 0;
    if (a >= b) return 100;
    if (b <= UINT32_MAX) {
        // The 32-bit rule, kept so that files below 4 GiB show the percentages they always did.
        if (a <= 42949672u) return static_cast<uint32_t>(a * 100u / b);
        // Above 42949672 the product a * 100 would no longer fit 32 bits, so b is divided first.
        // That is coarser: 50000000 of 50000099 gives 100 here, where the exact rule gives 99.
        return static_cast<uint32_t>(a / (b / 100u));
    }
    __extension__ using wide = unsigned __int128;
    // The product is formed in 128 bits, since a * 100 can overflow 64 bits for very large
    // offsets.
    return static_cast<uint32_t>(static_cast<wide>(a) * 100u / b);
}
