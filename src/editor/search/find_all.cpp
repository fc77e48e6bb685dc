/*
 * Collects the offsets where the search string occurs, lists them in a box to jump from, and
 * colours them on the page. FindAll makes sure there is a string, has ScanAll fill the hit list,
 * then hands over to HitsBox. The list is kept with the string it was made for and a mark of the
 * document's state, so that ScanAll can reuse it and MarkHits can drop it once the document has
 * changed. Both trust the list only while hits_shown is set.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "console/console.h"
#include "console/keyboard.h"
#include "dialog/dialog.h"
#include "editor/hexedit.h"
#include "editor/search/find_bytes.h"

namespace {

keyboard kb;

// Black on cyan: apart from the change, block and cursor colours, and one of the sixteen.
constexpr uint8_t hit_colour = 0x30;
constexpr uint8_t row_colour = box_colour::button_text;
constexpr uint8_t selected_colour = box_colour::key_label;
constexpr int row_width = 36;

std::string count_line(uint64_t count, size_t stored, bool stopped) {
    char text[96];
    const unsigned long long n = count;
    // The list may hold fewer hits than were counted, so the line then gives both numbers.
    if (count > stored)
        std::snprintf(text, sizeof text, "%llu hits, the first %zu listed", n, stored);
    else
        std::snprintf(text, sizeof text, "%llu %s", n, n == 1 ? "hit" : "hits");
    std::string line = text;
    if (stopped) line = "Stopped by Esc: " + line;
    return line;
}

} // namespace

// The counts are compared as a whole: a difference in one of them is enough to make the hit list
// stale.
std::vector<uint64_t> HexEdit::EditMark() const {
    const UndoHistory& h = doc.History();
    return {h.UndoSteps(), h.RedoSteps(), doc.ChangeCount(), doc.Size()};
}

// hits_mark can keep its old value, since it is compared only while hits_shown is set.
void HexEdit::ClearHits() {
    hits.Clear();
    hits_shown = false;
    hits_stopped = false;
    hits_string.clear();
}

void HexEdit::FindAll() {
    // Asks again until there is a string that RefuseOpenString lets pass; Esc or an empty answer
    // gives up.
    while (search_len == 0 || RefuseOpenString()) {
        if (AskSearchString() == FieldsAnswer::esc || search_len == 0) return;
    }
    ScanAll();
    if (hits.Count() == 0) {
        TellNotFound();
        return;
    }
    HitsBox();
}

void HexEdit::ScanAll() {
    std::vector<uint8_t> string(search_text, search_text + search_len);
    // The key is the string, its open digits and one byte for the folding, so n bytes make 2n + 1.
    // MarkHits gets n back by halving, so a change to this layout must be made there too.
    string.insert(string.end(), search_open, search_open + search_len);
    // The encoding shown tells which bytes are letters that fold.
    string.push_back(static_cast<uint8_t>(case_fold(encoding, ignore_case != 0)));
    // The same string on the same bytes: the list is still good.
    if (hits_shown && string == hits_string && EditMark() == hits_mark) return;
    // ScanString adds to the list it is given, so the old hits have to go first.
    ClearHits();
    file_offset at = 0;
    // The bytes of a number never fold, and only its matches are hits.
    const int32_t fold = ignore_case;
    if (number_active) ignore_case = 0;
    ScanString(&at, doc.Stream(), &hits);
    ignore_case = fold;
    // The scan compares bytes only, so whether a hit is a match of the number is checked here, hit
    // by hit.
    if (number_active) {
        HitList kept;
        for (size_t i = 0; i < hits.Stored(); ++i)
            if (NumberAt(hits.At(i))) kept.Add(hits.At(i));
        hits = std::move(kept);
    }
    // Taken after the scan, which may find the file shorter and measure it again; a mark from
    // before would hold the old size.
    hits_mark = EditMark();
    hits_string = string;
    hits_shown = hits.Count() != 0;
    if (!hits_shown) ClearHits();
}

void HexEdit::HitsBox() {
    // The selection below is limited to n - 1, which would wrap round for an empty list.
    if (hits.Stored() == 0) return;
    Dialog box;
    box.SetTitle("All Hits");
    box.AddLine(count_line(hits.Count(), hits.Stored(), hits_stopped).c_str());
    box.AddLine("       Hex offset        Decimal");
    // With 25 view rows and 1000 hits the list gets 13 rows, with 5 hits it gets 5; a very low
    // window still leaves one.
    const int rows = std::max(1, std::min<int>(view.Rows() - 12, static_cast<int>(hits.Stored())));
    const std::string blank(row_width, ' ');
    // Blank lines make the box reserve the space that draw later writes over directly on the
    // console.
    for (int i = 0; i < rows; ++i) box.AddLine(blank.c_str());
    box.AddButton(key::enter, "Enter", "Go to");
    box.AddButton(key::esc, " Esc ", "Close");
    DimPage();
    box.Show();
    int32_t top = 0, left = 0;
    uint16_t width = 0, height = 0;
    if (box.GetFrame(&top, &left, &width, &height) != BoxResult::done) {
        box.Hide();
        UndimPage();
        return;
    }
    const size_t n = hits.Stored();
    // The list opens on the first hit from the cursor on.
    size_t selection = std::min(hits.FirstFrom(CursorOffset()), n - 1);
    // Puts the selection in the middle: with 13 rows and selection 100 the list starts at 94. Near
    // the end draw pulls the start back so that the last rows are filled.
    size_t first = selection >= static_cast<size_t>(rows) / 2 ? selection - rows / 2 : 0;
    const size_t page = static_cast<size_t>(rows);
    auto draw = [&] {
        if (first + page > n) first = n > page ? n - page : 0;
        for (int i = 0; i < rows; ++i) {
            const size_t k = first + static_cast<size_t>(i);
            const uint16_t y = static_cast<uint16_t>(top + 4 + i);
            const uint16_t x = static_cast<uint16_t>(left + 2);
            // The format gives 36 characters, the row's width. A decimal offset of more than 16
            // digits makes it longer, up to 40, which the buffer still holds and the cut at
            // row_width trims.
            char text[row_width + 8];
            if (k < n) {
                const unsigned long long o = hits.At(k);
                std::snprintf(text, sizeof text, " %16llxh %16llu ", o, o);
            } else {
                std::snprintf(text, sizeof text, "%*s", row_width, "");
            }
            text[row_width] = 0;
            con_write_text(y, x, text);
            con_fill_attr(y, x, row_width, 1, k == selection ? selected_colour : row_colour);
            if (k == selection) con_set_cursor(y, static_cast<uint16_t>(x + 1));
        }
    };
    con_cursor_shape(100);
    draw();
    for (;;) {
        const uint16_t k = kb.get_key().code;
        if (k == key::esc || k == key::enter) {
            // The box goes and the page is restored before the jump, so that Render draws on an
            // uncovered page.
            box.Hide();
            UndimPage();
            if (k == key::enter) {
                GotoOffset(hits.At(selection));
                Render();
            }
            return;
        }
        // A page step keeps one row of the old view in sight, but moves by at least one when only
        // one row is shown.
        const size_t step = page > 1 ? page - 1 : 1;
        if (k == key::up && selection > 0) {
            --selection;
        } else if (k == key::down && selection + 1 < n) {
            ++selection;
        } else if (k == key::page_up) {
            selection = selection > step ? selection - step : 0;
        } else if (k == key::page_down) {
            selection = std::min(n - 1, selection + step);
        } else if (k == key::home || k == key::ctrl_page_up) {
            selection = 0;
        } else if (k == key::end || k == key::ctrl_page_down) {
            selection = n - 1;
        } else {
            continue;
        }
        // Scrolls just far enough to show the selection: with 13 rows from 0, moving to hit 13
        // makes the list start at 1.
        if (selection < first) first = selection;
        if (selection >= first + page) first = selection - page + 1;
        draw();
    }
}

void HexEdit::MarkHits() {
    if (!hits_shown) return;
    if (EditMark() != hits_mark) {
        // An edit moved or changed the bytes the hits were found in.
        ClearHits();
        return;
    }
    const size_t length = hits_string.size() / 2;
    const file_offset top = view.Top();
    const file_offset end = top + static_cast<file_offset>(view.Count());
    const int per_row = view.BytesPerRow();
    const int char_col = view.CharColumn();
    const file_offset cursor = CursorOffset();
    // A hit that starts above the page can still reach into it. With top 0x100 and length 4 the
    // first such start is 0xFD, whose last byte is at 0x100. Close to the file's start the
    // subtraction would wrap, so 0 is used.
    const file_offset from = top >= length ? top - length + 1 : 0;
    for (size_t i = hits.FirstFrom(from); i < hits.Stored(); ++i) {
        const file_offset h = hits.At(i);
        // The scan adds hits in ascending order, so none after this one can lie on the page.
        if (h >= end) break;
        for (file_offset o = std::max(h, top); o < h + length && o < end; ++o) {
            // The cursor, the block and a change keep their own colours.
            if (o == cursor || view.InBlock(o) || doc.NextChange(o) == o) continue;
            // With 16 bytes to a row, position 35 is row 2, column 3; its hex digits start 9 cells
            // into the hex pane, as each byte takes three.
            const int pos = static_cast<int>(o - top);
            const uint16_t row = static_cast<uint16_t>(pos / per_row);
            const int col = pos % per_row;
            con_fill_attr(row, static_cast<uint16_t>(view.HexColumn() + 3 * col), 2, 1, hit_colour);
            con_fill_attr(row, static_cast<uint16_t>(char_col + col), 1, 1, hit_colour);
        }
    }
}
