/*
 * Moves the cursor by byte, row, page or file and switches the pane that typed keys go to. The
 * cursor is kept as a cell on the page, so its file offset also depends on the page top; a move
 * that shifts the top calls ReloadPage before it reads Count again. The cursor may stand on the
 * end position, one past the last byte, and row or page steps that would pass it end in FileEnd or
 * PageEnd.
 */
#include "editor/hexedit.h"

// Each move changes only the view (and the page's bytes where the page moves); the main
// loop draws the result. A move that goes nowhere keeps a half typed byte.

int HexEdit::MoveRight() {
    // Offset 99 of a 100 byte file still moves on to 100; only there, or in an empty file, is the
    // result 0.
    if (CursorOffset() >= doc.Size()) return 0;
    view.EndDigit();
    if (view.CursorCol() < view.BytesPerRow() - 1) {
        view.SetCursor(view.CursorRow(), view.CursorCol() + 1);
    } else if (view.CursorRow() < view.PageRows() - 1) {
        view.SetCursor(view.CursorRow() + 1, 0);
    } else {
        view.RowDown();
        ReloadPage();
        view.SetCursor(view.CursorRow(), 0);
    }
    return 1;
}

int HexEdit::MoveLeft() {
    const int last_col = view.BytesPerRow() - 1;
    if (view.CursorCol() > 0) {
        view.EndDigit();
        view.SetCursor(view.CursorRow(), view.CursorCol() - 1);
        return 1;
    }
    if (view.CursorRow() > 0) {
        view.EndDigit();
        view.SetCursor(view.CursorRow() - 1, last_col);
        return 1;
    }
    if (view.Top() != 0) {
        view.RowUp();
        ReloadPage();
        view.EndDigit();
        view.SetCursor(view.CursorRow(), last_col);
        return 1;
    }
    return 0;
}

void HexEdit::MoveUp() {
    if (view.CursorRow() > 0) {
        view.EndDigit();
        view.SetCursor(view.CursorRow() - 1, view.CursorCol());
    } else if (view.Top() != 0) {
        view.RowUp();
        ReloadPage();
    }
}

void HexEdit::MoveDown() {
    const file_offset below = CursorOffset() + static_cast<file_offset>(view.BytesPerRow());
    // With 16 bytes a row and 100 in the file, offset 84 goes to 100, while 85 would reach 101.
    if (below > doc.Size()) {
        FileEnd();
        return;
    }
    if (view.CursorRow() < view.PageRows() - 1) {
        view.EndDigit();
        view.SetCursor(view.CursorRow() + 1, view.CursorCol());
    } else {
        view.RowDown();
        ReloadPage();
    }
}

void HexEdit::RowStart() {
    if (view.CursorCol() == 0) return;
    view.EndDigit();
    view.SetCursor(view.CursorRow(), 0);
}

void HexEdit::RowEnd() {
    const int per_row = view.BytesPerRow();
    // Walks back to a column whose index is not past Count: with 20 bytes loaded at 16 a row, row
    // 1 stops at column 4.
    int c = per_row - 1;
    // Stops at column 0 even when the file was shortened behind the page.
    while (c > 0 && view.CursorRow() * per_row + c > view.Count()) --c;
    if (c == view.CursorCol()) return;
    view.EndDigit();
    view.SetCursor(view.CursorRow(), c);
}

void HexEdit::PageUp() {
    const file_offset top = view.Top();
    if (top != 0) {
        const file_offset size = view.PageSize();
        // One row stays in view: a 384 byte page at 16 a row goes from top 800 to 432, whose last
        // row starts at 800.
        view.SetTop(top > size ? top - (size - static_cast<file_offset>(view.BytesPerRow())) : 0);
        ReloadPage();
    } else if (view.CursorRow() != 0) {
        view.EndDigit();
        view.SetCursor(0, view.CursorCol());
    }
}

void HexEdit::PageDown() {
    if (view.Full()) {
        view.SetTop(view.Top() + view.PageSize() - static_cast<file_offset>(view.BytesPerRow()));
        ReloadPage();
        if (view.CursorIndex() > view.Count()) PageEnd();
    } else {
        PageEnd();
    }
}

void HexEdit::PageTop() {
    if (view.CursorRow() == 0 && view.CursorCol() == 0) return;
    view.EndDigit();
    view.SetCursor(0, 0);
}

void HexEdit::PageEnd() {
    const int per_row = view.BytesPerRow();
    int row = view.PageRows() - 1, col = per_row - 1;
    if (!view.Full()) {
        row = view.Count() / per_row;
        col = view.Count() % per_row;
    }
    if (row == view.CursorRow() && col == view.CursorCol()) return;
    view.EndDigit();
    view.SetCursor(row, col);
}

void HexEdit::FileTop() {
    if (view.Top() == 0) {
        PageTop();
        return;
    }
    view.EndDigit();
    view.MoveTo({0, 0, 0});
    ReloadPage();
}

void HexEdit::FileEnd() {
    if (view.Full()) {
        const file_offset row_bytes = static_cast<file_offset>(view.BytesPerRow());
        const file_offset size = view.PageSize();
        // The row that holds the end position becomes the page's last row.
        const file_offset last_row = doc.Size() - doc.Size() % row_bytes;
        // For 1000 bytes, 16 a row and a 384 byte page, last_row is 992 and the top 624; a file
        // shorter than the page starts at 0.
        view.SetTop(last_row + row_bytes > size ? last_row + row_bytes - size : 0);
        ReloadPage();
        if (view.CursorIndex() > view.Count()) PageEnd();
    }
    PageEnd();
}

void HexEdit::TogglePane() {
    // SetPane also forgets a half typed byte, so the next hex digit is a high one.
    view.SetPane(view.pane() == Pane::ascii ? Pane::hex : Pane::ascii);
}
