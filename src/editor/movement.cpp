/*
 * Moves the cursor, whose file position is top plus cursor_row rows plus cursor_col. A move inside
 * the page erases and redraws the cursor; one past its edge shifts top by whole rows, then reloads
 * and redraws the page. EraseCursor takes no position, so it runs while the old row and column
 * still stand. The cursor may rest at doc.Size(), one past the last byte.
 */
#include "editor/hexedit.h"

int HexEdit::MoveRight() {
    if (CursorOffset() >= doc.Size()) return 0;
    if (cursor_col < bytes_per_row - 1) {
        EraseCursor();
        ++cursor_col;
        DrawCursor();
    } else if (cursor_row < page_rows - 1) {
        EraseCursor();
        cursor_col = 0;
        ++cursor_row;
        DrawCursor();
    } else {
        // From the last cell the page scrolls one row and cursor_row stays, so the next byte is at
        // column 0 of the last row.
        top += static_cast<file_offset>(bytes_per_row);
        ReloadPage();
        EraseCursor();
        cursor_col = 0;
        DrawPage();
    }
    return 1;
}

// Returns 0 only at file offset 0, where no earlier byte exists.
int HexEdit::MoveLeft() {
    if (cursor_col > 0) {
        EraseCursor();
        --cursor_col;
        DrawCursor();
        return 1;
    }
    if (cursor_row > 0) {
        EraseCursor();
        cursor_col = bytes_per_row - 1;
        --cursor_row;
        DrawCursor();
        return 1;
    }
    if (top != 0) {
        top -= static_cast<file_offset>(bytes_per_row);
        ReloadPage();
        EraseCursor();
        cursor_col = bytes_per_row - 1;
        DrawPage();
        return 1;
    }
    return 0;
}

void HexEdit::MoveUp() {
    if (cursor_row > 0) {
        EraseCursor();
        --cursor_row;
        DrawCursor();
    } else if (top != 0) {
        top -= static_cast<file_offset>(bytes_per_row);
        ReloadPage();
        DrawPage();
    }
}

void HexEdit::MoveDown() {
    const file_offset below =
        top + static_cast<file_offset>((cursor_row + 1) * bytes_per_row + cursor_col);
    // With 16 bytes a row and 20 in the file, down from offset 5 would be 21, so the cursor goes
    // to the end position, 20.
    if (below > doc.Size()) {
        FileEnd();
        return;
    }
    if (cursor_row < page_rows - 1) {
        EraseCursor();
        ++cursor_row;
        DrawCursor();
    } else {
        top += static_cast<file_offset>(bytes_per_row);
        ReloadPage();
        DrawPage();
    }
}

void HexEdit::RowStart() {
    if (cursor_col == 0) return;
    EraseCursor();
    cursor_col = 0;
    DrawCursor();
}

void HexEdit::RowEnd() {
    // On row 1 of a page holding 20 bytes, c falls from 15 to 4, the cell just after the last
    // byte.
    int c = bytes_per_row - 1;
    // Stops at column 0 even when the file was shortened behind the page.
    while (c > 0 && cursor_row * bytes_per_row + c > page_count) --c;
    if (c == cursor_col) return;
    EraseCursor();
    cursor_col = c;
    DrawCursor();
}

void HexEdit::PageUp() {
    if (top != 0) {
        // With 25 rows of 16 bytes, page_size is 400: top 800 becomes 416, and the old first row
        // is now the last.
        if (top > page_size)
            top -= page_size - static_cast<file_offset>(bytes_per_row);
        else
            top = 0;
        ReloadPage();
        DrawPage();
    } else if (cursor_row != 0) {
        EraseCursor();
        cursor_row = 0;
        DrawCursor();
    }
}

void HexEdit::PageDown() {
    if (static_cast<uint32_t>(page_count) == page_size) {
        top += page_size - static_cast<file_offset>(bytes_per_row);
        ReloadPage();
        // The new page can be short, so a cursor left beyond its end is pulled back before
        // drawing.
        if (cursor_row * bytes_per_row + cursor_col > page_count) PageEnd();
        DrawPage();
    } else {
        PageEnd();
    }
}

void HexEdit::PageTop() {
    if (cursor_row == 0 && cursor_col == 0) return;
    EraseCursor();
    cursor_row = cursor_col = 0;
    DrawCursor();
}

void HexEdit::PageEnd() {
    int row, col;
    // A page with 20 bytes ends at row 1, column 4. A full page has no cell after its last byte,
    // so its last cell is used.
    if (static_cast<uint32_t>(page_count) != page_size) {
        row = page_count / bytes_per_row;
        col = page_count % bytes_per_row;
    } else {
        row = page_rows - 1;
        col = bytes_per_row - 1;
    }
    if (row == cursor_row && col == cursor_col) return;
    EraseCursor();
    cursor_row = row;
    cursor_col = col;
    DrawCursor();
}

void HexEdit::FileTop() {
    if (top == 0) {
        PageTop();
        return;
    }
    top = 0;
    fseeko(doc.Stream(), 0, SEEK_SET);
    EraseCursor();
    cursor_row = cursor_col = 0;
    LoadPage();
    DrawPage();
}

void HexEdit::FileEnd() {
    if (static_cast<uint32_t>(page_count) == page_size) {
        const file_offset row_bytes = static_cast<file_offset>(bytes_per_row);
        // The row that holds the end position becomes the page's last row.
        const file_offset last_row = doc.Size() - doc.Size() % row_bytes;
        // For size 1000 and a page of 400, last_row is 992 and top 608. Comparing before
        // subtracting keeps a short file at 0.
        top = last_row + row_bytes > page_size ? last_row + row_bytes - page_size : 0;
        ReloadPage();
        if (cursor_row * bytes_per_row + cursor_col > page_count) PageEnd();
        DrawPage();
    }
    PageEnd();
}

void HexEdit::TogglePane() {
    // Modes 0 and 1 both go to 2; the way back is to 0.
    entry_mode = entry_mode == 2 ? 0 : 2;
    DrawCursor();
}
