#include <cstring>

#include "console/console.h"
#include "console/keyboard.h"
#include "dialog/dialog.h"
#include "editor/hexedit.h"
#include "editor/search/byte_field.h"
#include "editor/search/find_bytes.h"

namespace {

keyboard kb;

constexpr int label_rows[2] = {2, 7};
constexpr int message_row = 12;
constexpr int case_row = 13;
constexpr int case_answer_column = 46;

const char* const labels[2] = {"Search For:", "Replace With:"};

// One of the box's two strings below its label: characters on the next row, hex below them.
// Backspace blanks the cell after the byte too, where a half-typed byte taken back still shows.
ByteField field_under(int label, int32_t top, int32_t left, uint8_t* bytes, uint8_t* length,
                      Encoding encoding, uint8_t* open, const Dialog* box) {
    return {top,  left, label_rows[label] + 1, label_rows[label] + 2, bytes, length, "  ", encoding,
            open, box};
}

void paint(const ByteField& f) {
    f.fill(f.char_row, ByteField::column, ByteField::max_bytes, 4, box_colour::field);
    for (int i = 0; i < *f.length; ++i) f.byte(i, f.bytes[i]);
}

} // namespace

FieldsAnswer HexEdit::EditReplaceStrings(int32_t top_row, int32_t left_column, const Dialog* box) {
    // Only the search string takes `?`: the replacement keeps the file's digits under it.
    const ByteField fields[2] = {
        field_under(0, top_row, left_column, search_text, &search_len, encoding, search_open, box),
        field_under(1, top_row, left_column, replace_text, &replace_len, encoding, nullptr, box)};
    const ByteField& first = fields[0];
    auto at = [&](int row, int column, const char* s) { first.text(row, column, s); };
    auto answer = [&] {
        at(case_row, case_answer_column, ignore_case ? "No " : "Yes");
        first.fill(case_row, case_answer_column, 3, 1, box_colour::answer);
    };
    // The label of the field being typed into stands out in the answer colour.
    auto select = [&](int active) {
        for (int f = 0; f < 2; ++f)
            first.fill(label_rows[f], 1, static_cast<int>(std::strlen(labels[f])), 1,
                       f == active ? box_colour::answer : box_colour::body);
    };
    const char blank_message[] = "                                              ";
    con_cursor_shape(25);
    answer();
    for (const ByteField& f : fields) paint(f);
    int active = 0;
    select(active);
    // The box types into the pane the editor is in, and leaves the editor in the one it ends in.
    FieldEntry entry{view.pane()};
    fields[active].end(entry);

    uint8_t half = 0;
    bool message = false;
    for (;;) {
        const uint16_t k = kb.get_key().code;
        if (message) {
            at(message_row, 1, blank_message);
            message = false;
        }
        if (k == key::enter && active == 0) {
            active = 1;
            entry.low_digit = false;
            select(active);
        } else if (k == key::enter || k == key::esc) {
            entry.low_digit = false;
            search_open[search_len] = 0;
            uint8_t mask[36];
            SearchMask(mask);
            if (k == key::enter && search_len != 0 && !has_fixed_byte(mask, search_len)) {
                at(message_row, 1, "A search needs at least one fixed byte");
                message = true;
            } else if (k == key::esc || search_len == 0 || replace_len == search_len) {
                view.SetPane(entry.pane);
                return static_cast<FieldsAnswer>(k);
            } else {
                // Another length would move every byte after each hit: the file keeps its length.
                at(message_row, 1, "The replacement must be as long as the search.");
                message = true;
            }
        } else if (k == key::up || k == key::down) {
            active = k == key::up ? 0 : 1;
            entry.low_digit = false;
            select(active);
        } else if (k == key::alt_c) {
            ignore_case = !ignore_case;
            answer();
        } else if (k == key::tab) {
            entry = FieldEntry{entry.pane == Pane::ascii ? Pane::hex : Pane::ascii};
        } else if (!fields[active].key(k, &entry, &half) && ByteField::refused_in_hex(k, entry)) {
            at(message_row, 1, ByteField::refused_text);
            message = true;
        }
        fields[active].end(entry);
    }
}
