/*
 * Runs search and replace in the hex editor: Replace takes two strings of equal length from a
 * dialog, then walks the hits from the cursor on and asks about each one. NextHit finds the next
 * start, AskReplace reads the answer, and ReplaceAt or ReplaceAll hands the new bytes to
 * RecordChange. Both strings have the same length, so no byte behind a hit moves. An accepted hit
 * is a history group of its own, while All puts the current hit and the rest into one group.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "console/console.h"
#include "console/keyboard.h"
#include "dialog/dialog.h"
#include "editor/hexedit.h"
#include "editor/search/byte_field.h"
#include "editor/search/find_bytes.h"
#include "platform/file_io.h"

namespace {

keyboard kb;

} // namespace

void HexEdit::Replace() {
    Dialog box;
    box.SetTitle("Replace");
    box.SetSize(49, 17);
    box.AddLine("Search For:");
    for (int i = 0; i < 4; ++i) box.AddLine("");
    box.AddLine("Replace With:");
    box.AddButtonAt(key::tab, " Tab ", "Hex/ASCII", 13, 0);
    box.AddButtonAt(key::alt_c, "Alt C", "Case Sensitive?: No", 13, 19);
    box.AddButtonAt(key::up, "Up/Dn", "Field", 15, 0);
    box.AddButtonAt(key::enter, "Enter", "Replace", 15, 16);
    box.AddButtonAt(key::esc, " Esc ", "Cancel", 15, 33);
    // Rows 3 and 8: the character row of each field, one below its label.
    for (int label_row : {2, 7}) box.AddTypedRow(label_row + 1);

    // A later repeated search goes for this string and not for a number searched before.
    number_active = false;
    DimPage();
    box.Show();
    int32_t top_row = 0, left_column = 0;
    uint16_t width = 0, height = 0;
    FieldsAnswer typed = FieldsAnswer::esc;
    if (box.GetFrame(&top_row, &left_column, &width, &height) == BoxResult::done)
        typed = EditReplaceStrings(top_row, left_column, &box);
    box.Hide();
    UndimPage();
    // The box also lets Enter through with an empty search string, whatever the replacement's
    // length, so both are tested here.
    if (typed != FieldsAnswer::enter || search_len == 0 || replace_len != search_len) return;
    if (RefuseOpenString()) return;

    bool any = false;
    file_offset from = CursorOffset();
    file_offset hit = 0;
    while (NextHit(from, &hit)) {
        any = true;
        GotoOffset(hit);
        const uint16_t answer = AskReplace();
        if (answer == key::esc) break;
        if (answer == 'N') {
            // One byte on, not search_len, so a hit overlapping the refused one is still offered:
            // in "aaa" at 5, a search for "aa" asks about 5 and then 6.
            from = hit + 1;
            continue;
        }
        doc.History().OpenGroup();
        ReplaceAt(hit);
        if (answer == 'A') ReplaceAll(hit + search_len);
        doc.History().CloseGroup();
        if (answer == 'A') break;
        // Past the replaced bytes, so a replacement that itself matches the search is not found
        // again.
        from = hit + search_len;
    }
    if (any) return;
    DimPage();
    box.Reset();
    box.SetTitle("String Not Found");
    // The string as the character pane shows it, open bytes as the placeholder.
    uint8_t shown[sizeof search_text];
    for (int i = 0; i < search_len; ++i)
        shown[i] = search_open[i] ? ByteField::placeholder : shown_glyph(encoding, search_text[i]);
    box.AddPaddedLine(shown, search_len);
    box.AddButton(key::enter, "Enter", "OK");
    box.AddKeyAlias(key::esc, key::enter);
    uint16_t answer = 0;
    box.Run(&answer);
    UndimPage();
}

// The search finds starts after the offset it is given; the first start can only be tried
// on its own.
bool HexEdit::NextHit(file_offset from, file_offset* hit) {
    if (from == 0) {
        uint8_t bytes[36];
        const size_t n = doc.ShownBytes(0, bytes, search_len);
        uint8_t mask[36];
        SearchMask(mask);
        Matcher matcher(search_text, mask, search_len, case_fold(encoding, ignore_case));
        if (n == search_len && matcher.Find(bytes, n) == 0) {
            *hit = 0;
            return true;
        }
    }
    // One back, because the search begins after the offset it gets: for 10 it is given 9 and tries
    // 10 first.
    file_offset at = from == 0 ? 0 : from - 1;
    if (FindString(&at, doc.Stream()) != 0) return false;
    *hit = at;
    return true;
}

// The digits the search leaves open keep the file's own.
uint8_t HexEdit::Replacement(size_t k, uint8_t shown) const {
    // With replacement 0x40, open bits 0x0F and a file byte of 0x3A, the result is 0x4A.
    return static_cast<uint8_t>((replace_text[k] & ~search_open[k]) | (shown & search_open[k]));
}

void HexEdit::ReplaceAt(file_offset offset) {
    uint8_t shown[36];
    const size_t n = doc.ShownBytes(offset, shown, search_len);
    for (size_t k = 0; k < n; ++k) RecordChange(offset + k, shown[k], Replacement(k, shown[k]));
}

// Every hit from offset to the end, without asking: blocks as the search reads them, each
// searched on after its hits.
void HexEdit::ReplaceAll(file_offset offset) {
    uint8_t* block = static_cast<uint8_t*>(std::malloc(chunk_size));
    if (!block) return;
    const size_t length = search_len;
    const time_t started = clock();
    bool boxed = false;
    uint8_t mask[36];
    SearchMask(mask);
    Matcher matcher(search_text, mask, length, case_fold(encoding, ignore_case));
    for (;;) {
        if (!boxed && clock() > started + 1) {
            DimPage();
            OpenProgress("Replacing...");
            boxed = true;
        }
        if (boxed) UpdateProgress(Percent(offset < doc.Size() ? offset : doc.Size(), doc.Size()));
        // Blocks overlap by up to length - 1 bytes, so a hit across the border is found: with 100
        // bytes read and length 4 the last start tried is 96, and the next block begins at 97, or
        // at 99 after a hit at 95.
        const size_t n = doc.ShownBytes(offset, block, chunk_size);
        if (n < length) break;
        size_t next = 0;
        for (;;) {
            const ptrdiff_t hit = matcher.Find(block + next, n - next);
            if (hit < 0) break;
            const size_t at = next + static_cast<size_t>(hit);
            for (size_t k = 0; k < length; ++k)
                RecordChange(offset + at + k, block[at + k], Replacement(k, block[at + k]));
            // The block still holds the bytes as they were read, so the search has to step over
            // the whole hit.
            next = at + length;
            if (next + length > n) break;
        }
        if (n < chunk_size) break;
        // On from the first start not yet tried, which is past the last replacement.
        offset += std::max(next, n - length + 1);
        // Esc stops here; the replacements made so far stay recorded, and the caller closes their
        // group.
        if (kb.poll() && kb.get_key() == key::esc) break;
    }
    std::free(block);
    if (boxed) {
        CloseProgress();
        UndimPage();
    }
}

// The question for one hit stands on the status row, so the hit stays in sight.
uint16_t HexEdit::AskReplace() {
    const char* question = "Replace? Yes, No, All, Esc";
    const int status_end = status_end_column(status_widths(doc.Size()));
    const int cols = view.ShownCols();
    int column = cols - static_cast<int>(std::strlen(question));
    // On 80 columns the long question starts at column 54; where the status fields reach beyond
    // that, the shorter one starts at 62.
    if (column < status_end) {
        question = "Replace? Y/N/A/Esc";
        column = cols - static_cast<int>(std::strlen(question));
    }
    // The hit shows under the question; the status row is whole again after it.
    Render();
    const uint16_t row = static_cast<uint16_t>(view.StatusRow());
    const uint16_t width = static_cast<uint16_t>(cols - column);
    std::string blank(width, ' ');
    con_write_text(row, static_cast<uint16_t>(column), blank.c_str());
    con_write_text(row, static_cast<uint16_t>(column), question);
    uint16_t answer = 0;
    while (answer == 0) {
        uint16_t k = kb.get_key().code;
        // Letters count in either case; other keys leave answer at 0 and the loop waits on.
        if (k >= 'a' && k <= 'z') k = static_cast<uint16_t>(k - 0x20);
        if (k == 'Y' || k == 'N' || k == 'A' || k == key::esc) answer = k;
    }
    Render();
    return answer;
}
