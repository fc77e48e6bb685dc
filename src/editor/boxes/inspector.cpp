/*
 * Shows the bytes at the cursor as integers, floats and bits, and lets a chosen value be typed
 * anew. Inspector loops: it reads up to eight bytes with the pending changes, InspectorBox
 * displays them and reports whether to edit, and InspectorEdit parses the text and records the new
 * bytes. Each pass reads again, so the reopened box shows the result. The selected row and byte
 * order live in Inspector and so outlast each box. The order of edit_rows must match the lines
 * InspectorBox adds, since a row's index is also its place on the screen.
 */
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "console/console.h"
#include "console/keyboard.h"
#include "dialog/dialog.h"
#include "editor/hexedit.h"
#include "editor/search/number_query.h"

namespace {

keyboard kb;

// The size of the widest types here, u64 and f64, and all that the uint64_t in value_of can hold.
constexpr int most = 8;

// The value of the first count bytes, in either byte order.
uint64_t value_of(const uint8_t* bytes, int count, bool big_endian) {
    // Takes the most significant byte first. For the bytes 34 12, little endian reads index 1 and
    // then 0, giving 0x1234; big endian gives 0x3412.
    uint64_t v = 0;
    for (int i = 0; i < count; ++i) {
        const int k = big_endian ? i : count - 1 - i;
        v = (v << 8) | bytes[k];
    }
    return v;
}

int64_t signed_of(uint64_t v, int count) {
    // Moves the value's sign bit to bit 63, so that the signed shift back copies it down. For one
    // byte 0xFE the shift is 56 and the result -2; for eight bytes it is 0. A count of 0 would
    // shift by 64, which is undefined.
    const int shift = 64 - 8 * count;
    return static_cast<int64_t>(v << shift) >> shift;
}

// One number as text, or "-" when the bytes run out before it ends.
void format_int(char* out, size_t size, const uint8_t* bytes, int have, int count, bool big,
                bool is_signed) {
    if (have < count) {
        std::snprintf(out, size, "-");
        return;
    }
    const uint64_t v = value_of(bytes, count, big);
    if (is_signed)
        std::snprintf(out, size, "%" PRId64, signed_of(v, count));
    else
        std::snprintf(out, size, "%" PRIu64, v);
}

// A count of 4 is read as a float and any other as a double, so callers pass 4 or 8. The bits are
// copied with memcpy because a cast between pointer types would break the aliasing rules. Nine and
// seventeen significant digits are enough to tell any two floats or doubles apart.
void format_float(char* out, size_t size, const uint8_t* bytes, int have, int count, bool big) {
    if (have < count) {
        std::snprintf(out, size, "-");
        return;
    }
    const uint64_t v = value_of(bytes, count, big);
    if (count == 4) {
        const uint32_t bits = static_cast<uint32_t>(v);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        std::snprintf(out, size, "%.9g", static_cast<double>(f));
    } else {
        double d;
        std::memcpy(&d, &v, sizeof d);
        std::snprintf(out, size, "%.17g", d);
    }
}

} // namespace

namespace {

// The rows Up and Down choose (Left and Right the byte order where a row has both), each
// with the type the number search would name it by.
struct EditRow {
    const char* label;
    // Differs from the label for signed integers: the box says i16 where the query parser is given
    // s16.
    const char* type;
    int count;
    // True where one line shows both byte orders side by side. When false, big gives the order
    // instead, which matters only for the two f64 rows.
    bool two_orders;
    bool big;
    // Where the value starts within the line's text: 4 after the padded label, 11 after "f64
    // little ".
    int value_column;
};
// One entry for each value line of InspectorBox, in the same order. The bin line comes last there
// and has no entry, so it cannot be selected.
constexpr EditRow edit_rows[] = {
    {"u8", "u8", 1, false, false, 4},   {"i8", "s8", 1, false, false, 4},
    {"u16", "u16", 2, true, false, 4},  {"i16", "s16", 2, true, false, 4},
    {"u32", "u32", 4, true, false, 4},  {"i32", "s32", 4, true, false, 4},
    {"u64", "u64", 8, true, false, 4},  {"i64", "s64", 8, true, false, 4},
    {"f32", "f32", 4, true, false, 4},  {"f64", "f64", 8, false, false, 11},
    {"f64", "f64", 8, false, true, 11},
};
constexpr int edit_row_count = sizeof edit_rows / sizeof edit_rows[0];
// The length of the largest u64 and of the lowest i64, sign included. It is also one less than the
// 21 columns given to the little endian value, so the mark stays clear of the next one.
constexpr int value_width = 20;

} // namespace

// The bytes from the cursor on as numbers, with the pending changes laid over them. Up and
// Down choose a row, Enter types a new value for it.
void HexEdit::Inspector() {
    // -1 means no row is chosen yet; Enter then closes the box instead of editing.
    int selected = -1;
    bool big_column = false;
    for (;;) {
        uint8_t bytes[most] = {};
        const file_offset at = CursorOffset();
        int have =
            at < doc.Size() ? static_cast<int>(std::min<file_offset>(most, doc.Size() - at)) : 0;
        // Near the end of the document fewer bytes are left: with three, the one- and two-byte
        // rows show values and the wider ones a dash.
        if (have > 0) have = static_cast<int>(doc.ShownBytes(at, bytes, static_cast<size_t>(have)));
        // True comes back only with a row selected, so the index below is never -1.
        if (!InspectorBox(bytes, have, &selected, &big_column)) return;
        const EditRow& r = edit_rows[selected];
        // The row shows a dash, so there is no whole value to replace; the box just opens again.
        if (have < r.count) continue;
        if (doc.ReadOnly()) {
            ReadOnlyAlert();
            continue;
        }
        InspectorEdit(r.label, r.type, r.count, r.two_orders ? big_column : r.big);
    }
}

bool HexEdit::InspectorBox(const uint8_t* bytes, int have, int* selected, bool* big_column) {
    DimPage();
    Dialog box;
    box.SetTitle("Data Inspector");
    // As wide as the widest values, so the box stands in one place whatever it shows.
    box.AddLine("    Little endian        Big endian           ");
    char line[80];
    char little[32];
    char big[32];
    struct Row {
        const char* label;
        int count;
        bool is_signed;
    };
    const Row rows[] = {{"u8", 1, false},  {"i8", 1, true},  {"u16", 2, false}, {"i16", 2, true},
                        {"u32", 4, false}, {"i32", 4, true}, {"u64", 8, false}, {"i64", 8, true}};
    for (const Row& r : rows) {
        format_int(little, sizeof little, bytes, have, r.count, false, r.is_signed);
        if (r.count == 1) {
            std::snprintf(line, sizeof line, "%-4s%s", r.label, little);
        } else {
            // The little endian value is padded to 21 columns, so the big endian one starts at
            // column 25. The mark lambda relies on that distance.
            format_int(big, sizeof big, bytes, have, r.count, true, r.is_signed);
            std::snprintf(line, sizeof line, "%-4s%-21s%s", r.label, little, big);
        }
        box.AddLine(line);
    }
    format_float(little, sizeof little, bytes, have, 4, false);
    format_float(big, sizeof big, bytes, have, 4, true);
    std::snprintf(line, sizeof line, "%-4s%-21s%s", "f32", little, big);
    box.AddLine(line);
    format_float(little, sizeof little, bytes, have, 8, false);
    std::snprintf(line, sizeof line, "f64 little %s", little);
    box.AddLine(line);
    format_float(big, sizeof big, bytes, have, 8, true);
    std::snprintf(line, sizeof line, "f64 big    %s", big);
    box.AddLine(line);
    // The remaining elements are zero, so the text is terminated both as a dash and after eight
    // digits. Bit 7 comes first: 0xA5 gives 10100101.
    char bits[9] = "-";
    if (have > 0)
        for (int i = 0; i < 8; ++i) bits[i] = static_cast<char>('0' + ((bytes[0] >> (7 - i)) & 1));
    std::snprintf(line, sizeof line, "bin %s", bits);
    box.AddLine(line);
    box.AddButton(key::esc, " Esc ", "Close");

    // Show and a key loop take the place of Run, because the arrow keys have to move the mark
    // while the box stays open.
    box.Show();
    int32_t top = 0, left = 0;
    uint16_t width = 0, height = 0;
    const bool framed = box.GetFrame(&top, &left, &width, &height) == BoxResult::done;
    // The chosen value stands out as a key cap does.
    auto mark = [&](uint8_t attr) {
        // Without a frame there is nowhere to paint, but the keys still change the selection.
        if (!framed || *selected < 0) return;
        const EditRow& r = edit_rows[*selected];
        // For i16 in big endian this is 4 + 21 = 25. Rows with a single order ignore big_column,
        // which keeps its setting for the next row that has both.
        const int column = r.value_column + (r.two_orders && *big_column ? 21 : 0);
        // The heading line comes first, so row 0 lies three below the top of the frame.
        con_fill_attr(static_cast<uint16_t>(top + 3 + *selected),
                      static_cast<uint16_t>(left + 2 + column), value_width, 1, attr);
    };
    mark(box_colour::key_label);
    bool edit = false;
    for (;;) {
        const uint16_t k = kb.get_key().code;
        if (k == key::esc || k == key::alt_i || (k == key::enter && *selected < 0)) break;
        if (k == key::enter) {
            edit = true;
            break;
        }
        // Clears the mark before the selection changes, since the lambda reads the current row and
        // would otherwise leave the old one lit.
        mark(box_colour::body);
        // From -1 both Up and Down go to row 0. The selection stops at either end and does not
        // wrap.
        if (k == key::up)
            *selected = *selected <= 0 ? 0 : *selected - 1;
        else if (k == key::down)
            *selected = std::min(*selected + 1, edit_row_count - 1);
        else if (k == key::left || k == key::right)
            *big_column = k == key::right;
        mark(box_colour::key_label);
    }
    box.Hide();
    UndimPage();
    return edit;
}

// A new value for count bytes at the cursor, as the type takes it; the bytes become pending
// changes in one undo step.
void HexEdit::InspectorEdit(const char* label, const char* type, int count, bool big) {
    // Declared outside the loop, so a rejected text is still in the field to be corrected. It
    // holds the field's 24 characters and the terminator.
    char text[25] = {};
    std::string message;
    const std::string name = std::string(label) + (big ? " big endian" : " little endian");
    DimPage();
    for (;;) {
        Dialog box;
        box.SetTitle("Edit Value");
        box.AddLine((name + ":").c_str());
        box.AddLine("                          ");
        box.AddLine((" " + message).c_str());
        box.AddButton(key::enter, "Enter", "Write");
        box.AddButton(key::esc, " Esc ", "Cancel");
        box.SetField(3, 2, 24, text, nullptr);
        uint16_t k = 0;
        if (box.Run(&k) != BoxResult::done || k == key::esc) break;
        NumberQuery q;
        // Builds what the number search would be given: type s16, little endian and the text -5
        // make "s16le -5".
        const std::string query = std::string(type) + (big ? "be " : "le ") + text;
        // An empty message means the value was accepted. A text with ~ is turned down before the
        // parser sees it.
        message = std::strchr(text, '~') ? "Not a value: " + std::string(text)
                                         : parse_number_query(query.c_str(), &q);
        // The loop below takes count bytes from q.bytes, so a query of another size must not get
        // through.
        if (message.empty() && q.size != count) message = "Not a value";
        if (!message.empty()) {
            // In the box's own names: i32, not the search's s32.
            const size_t typed = message.find(type);
            if (typed != std::string::npos) message.replace(typed, std::strlen(type), label);
            continue;
        }
        const file_offset at = CursorOffset();
        uint8_t shown[most] = {};
        // Reads the bytes with pending changes applied, so RecordChange gets what the user saw
        // beside each new byte. Inspector has already checked that count bytes exist here.
        doc.ShownBytes(at, shown, static_cast<size_t>(count));
        doc.History().OpenGroup();
        for (int i = 0; i < count; ++i)
            RecordChange(at + static_cast<file_offset>(i), shown[i], q.bytes[i]);
        doc.History().CloseGroup();
        break;
    }
    UndimPage();
}
