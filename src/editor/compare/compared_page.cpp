/*
 * Shows a second file under the edited one and colours the bytes where they differ. Split divides
 * the rows, LoadCompared then reads both files' bytes from the page top, and DrawComparedHalf
 * paints the name row and the lower half from those buffers. Page indexes count from the page top
 * in both halves, so one index means the same file offset on either side. LoadCompared has to run
 * again whenever the top or the shape changes, or DiffersAt compares stale bytes.
 */
#include "editor/compare/compared_page.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "config/attributes.h"
#include "editor/hexedit.h"
#include "util/shown_text.h"

uint8_t difference_attr(uint8_t attr) {
    uint8_t foreground = attr & 0x0F;
    // Magenta text, plain or bright, would vanish on the magenta ground and turns white: 0x0D
    // gives 0x5F, while 0x1E keeps its foreground and gives 0x5E.
    if ((foreground & 0x07) == 5) foreground = 0x0F;
    return static_cast<uint8_t>(0x50 | foreground);
}

PageShape ComparedPage::Split(const PageShape& whole) {
    // The upper half never has more rows than the lower: whatever row the cursor is on,
    // the compared bytes of that row are shown.
    const int halves = whole.rows - 1;
    // Of 24 rows one goes to the name, 11 to the upper half and 12 to the lower, with the name on
    // row 11. Five rows are the fewest that split, as four would leave the upper half only one.
    const int upper = halves / 2;
    if (upper < least_half_rows) {
        below_rows = 0;
        return whole;
    }
    name_row = upper;
    below_rows = halves - upper;
    PageShape top = whole;
    top.rows = upper;
    top.size = static_cast<size_t>(whole.bytes_per_row) * static_cast<size_t>(upper);
    return top;
}

uint8_t* ComparedPage::ComparedBuffer(size_t size) {
    compared.resize(size);
    // The count stays 0 until SetComparedCount, so ComparedAt gives out no byte before the read is
    // done. The pointer holds only until the next resize.
    compared_count = 0;
    return compared.data();
}

uint8_t* ComparedPage::BeyondBuffer(size_t size) {
    beyond.resize(size);
    beyond_count = 0;
    return beyond.data();
}

void HexEdit::LoadCompared() {
    if (!compared) return;
    const size_t per_row = static_cast<size_t>(view.BytesPerRow());
    const size_t page = view.PageSize();
    // An unsplit page has no rows below but still needs the compared bytes for its colours, hence
    // the larger of the two.
    const size_t shown = std::max(page, per_row * static_cast<size_t>(compared_page.BelowRows()));
    compared_page.SetComparedCount(
        compared->ReadAt(view.Top(), compared_page.ComparedBuffer(shown), shown));
    // The lower half may reach a row past the upper one: its edited bytes are read too.
    size_t beyond = 0;
    // With 16 bytes a row and halves of 11 and 12 rows, page is 176 and shown 192, so 16 bytes are
    // read from Top + 176. A page that is not full has nothing after it to read.
    if (shown > page && view.Full())
        beyond = doc.ShownBytes(view.Top() + page, compared_page.BeyondBuffer(shown - page),
                                shown - page);
    compared_page.SetBeyondCount(beyond);
}

bool HexEdit::EditedAt(size_t pos, uint8_t* byte) const {
    if (pos < static_cast<size_t>(view.Count())) {
        *byte = view.Byte(static_cast<int>(pos));
        return true;
    }
    // On a short page the indexes from Count up to PageSize belong to neither source and give
    // false.
    return pos >= view.PageSize() && compared_page.BeyondAt(pos - view.PageSize(), byte);
}

bool HexEdit::DiffersAt(size_t pos) const {
    // A byte that only one of the files has differs too: the shorter one ends there.
    uint8_t mine = 0, theirs = 0;
    const bool here = EditedAt(pos, &mine);
    const bool there = compared_page.ComparedAt(pos, &theirs);
    // Where neither file has a byte, here equals there and the result is false, so the blanks past
    // both ends stay uncoloured.
    return here != there || (here && mine != theirs);
}

void HexEdit::DrawComparedHalf() {
    if (!compared || !compared_page.IsSplit()) return;
    const int cols = view.ShownCols();
    const uint16_t name_row = static_cast<uint16_t>(compared_page.NameRow());

    // The name row: the compared file's name (its end, where it is too long) and its size.
    std::string text(static_cast<size_t>(cols), ' ');
    char size_text[64];
    std::snprintf(size_text, sizeof size_text, " (%llu bytes)%s",
                  static_cast<unsigned long long>(compared->Size()),
                  compared->Failed() ? " Unable to read this file" : "");
    std::string named = glyph_text(compared->Name().c_str()) + size_text;
    const size_t room = static_cast<size_t>(std::max(cols - 1, 0));
    if (named.size() > room) {
        const std::string name = glyph_text(compared->Name().c_str());
        const size_t size_width = std::string(size_text).size();
        // With 40 columns room is 39; a size text of 13 and the three dots leave 23 for the end of
        // the name.
        const size_t tail = room > size_width + 3 ? room - size_width - 3 : 0;
        named = "..." + name.substr(name.size() - std::min(tail, name.size())) + size_text;
        named.resize(std::min(named.size(), room));
    }
    text.replace(1, named.size(), named);
    con_write_text(name_row, 0, text.c_str());
    con_fill_attr(name_row, 0, static_cast<uint16_t>(cols), 1, Attr(attr::status_bar));

    // The lower half: the compared file in the upper half's layout, read only, no cursor.
    const int per_row = view.BytesPerRow();
    const int hex_col = view.HexColumn();
    const int char_col = view.CharColumn();
    const uint8_t normal_hex = Attr(attr::normal_hex), normal_ascii = Attr(attr::normal_ascii);
    static std::vector<Cell> line;
    line.assign(static_cast<size_t>(char_col + per_row), Cell{' ', normal_hex});
    // Two blank cells part the offset from the hex column, so a hex_col of 10 gives 8 digits. A
    // layout with hex_col 0 has no offsets and skips them below.
    const int digits = hex_col - 2;
    for (int r = 0; r < compared_page.BelowRows(); ++r) {
        const size_t row_pos = static_cast<size_t>(r) * static_cast<size_t>(per_row);
        if (hex_col > 0) {
            uint8_t first = 0;
            char offset[24] = {};
            const int written =
                compared_page.ComparedAt(row_pos, &first)
                    ? std::snprintf(offset, sizeof offset, "%0*llx", digits,
                                    static_cast<unsigned long long>(view.Top() + row_pos))
                    : 0;
            for (int i = 0; i < digits; ++i)
                line[static_cast<size_t>(i)].ch =
                    written == digits ? static_cast<uint8_t>(offset[i]) : ' ';
        }
        for (int j = 0; j < per_row; ++j) {
            const size_t pos = row_pos + static_cast<size_t>(j);
            Cell* hex = &line[static_cast<size_t>(hex_col + 3 * j)];
            Cell& ch = line[static_cast<size_t>(char_col + j)];
            uint8_t byte = 0;
            if (compared_page.ComparedAt(pos, &byte)) {
                put_hex(hex, byte);
                ch.ch = shown_glyph(encoding, byte);
            } else {
                // The line is reused from row to row, so cells past the file's end must be cleared
                // or they would repeat the row above.
                hex[0].ch = hex[1].ch = ch.ch = ' ';
            }
            // Asked even where the compared file has ended, so the blanks beside bytes only the
            // edited file has are coloured too.
            const bool differs = DiffersAt(pos);
            hex[0].attr = hex[1].attr = differs ? difference_attr(normal_hex) : normal_hex;
            ch.attr = differs ? difference_attr(normal_ascii) : normal_ascii;
        }
        con_put_cells(static_cast<uint16_t>(name_row + 1 + r), 0,
                      static_cast<uint16_t>(line.size()), 1, line.data());
    }
}
