#include "editor/hexedit.h"

namespace {

// Rows the wheel moves the page by, as terminals scroll their own text.
constexpr int wheel_rows = 3;

} // namespace

void HexEdit::Mouse(const Key& key) {
    const file_offset row_bytes = static_cast<file_offset>(view.BytesPerRow());
    if (key.mouse == MouseAction::wheel_up || key.mouse == MouseAction::wheel_down) {
        // The page moves and the cursor keeps its cell, as at the page's edges. As with a
        // movement without Shift the block goes, but for one a drag is marking.
        file_offset top = view.Top();
        if (key.mouse == MouseAction::wheel_up) {
            top -= std::min(top, wheel_rows * row_bytes);
        } else {
            // No further than the page whose last row holds the end position.
            const file_offset size = doc.Size();
            const file_offset last_row_start = size - size % row_bytes;
            const file_offset page_rows = static_cast<file_offset>(view.PageRows());
            const file_offset last_top = last_row_start >= (page_rows - 1) * row_bytes
                                             ? last_row_start - (page_rows - 1) * row_bytes
                                             : 0;
            top = std::max(top, std::min(top + wheel_rows * row_bytes, last_top));
        }
        if (!dragging) view.Unmark();
        if (top == view.Top()) return;
        view.EndDigit();
        view.SetTop(top);
        view.KeepInFile(doc.Size());
        ReloadPage();
        return;
    }
    if (key.mouse == MouseAction::release) {
        dragging = false;
        return;
    }
    int index = 0;
    Pane pane = view.pane();
    const bool on_byte = byte_at_cell(view.Shape(), key.row, key.col, &index, &pane);
    if (key.mouse == MouseAction::press) {
        if (!on_byte) {
            dragging = false;
            return;
        }
        const file_offset at = std::min(view.Top() + static_cast<file_offset>(index), doc.Size());
        if (pane != view.pane()) view.SetPane(pane);
        view.EndDigit();
        view.CursorTo(at);
        // Shift+click reaches out from the cursor as Shift+movement does.
        if (key.shifted() && view.Marking()) {
            drag_start = view.BlockStart() == at ? view.BlockEnd() : view.BlockStart();
        } else {
            view.Unmark();
            drag_start = at;
        }
        dragging = true;
        if (key.shifted()) view.Mark(std::min(drag_start, at), std::max(drag_start, at));
        return;
    }
    if (key.mouse != MouseAction::drag || !dragging) return;
    // Above or below the page the drag goes on from its first or last row.
    int row = std::clamp<int>(key.row, 0, view.PageRows() - 1);
    int col = key.col;
    if (!on_byte) {
        int probe = 0;
        Pane probe_pane = pane;
        if (!byte_at_cell(view.Shape(), row, col, &probe, &probe_pane)) {
            // Between the panes or in the offset column: the nearest byte of the row.
            col = col < view.HexColumn() ? view.HexColumn() : col;
            if (!byte_at_cell(view.Shape(), row, col, &probe, &probe_pane))
                probe = row * view.BytesPerRow() + view.BytesPerRow() - 1;
        }
        index = probe;
    }
    const file_offset at = std::min(view.Top() + static_cast<file_offset>(index), doc.Size());
    view.EndDigit();
    view.CursorTo(at);
    view.Mark(std::min(drag_start, at), std::max(drag_start, at));
}
