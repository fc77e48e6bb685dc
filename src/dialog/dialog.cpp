/*
 * Collects what a modal box holds and works out its size; drawing reads the same members later.
 * Lines, buttons and aliases go into linked lists whose order is the order they are laid out in,
 * while the text field stays a pointer into the caller's buffer. Content is added before Show,
 * which measures the box itself if either dimension is still zero.
 */
#include "dialog/dialog.h"

#include <cstdlib>
#include <cstring>

namespace {

// Sizes stay small enough that width + 2 and height + 1 still fit in 16 bits.
constexpr size_t max_width = 0xFFFF - 2;
constexpr size_t max_height = 0xFFFF - 1;

// out needs limit + 1 bytes. A null in gives an empty string, and longer text is cut: label[11]
// keeps 10 characters.
void copy_cut(char* out, const char* in, size_t limit) {
    size_t n = in ? strnlen(in, limit) : 0;
    if (n) std::memcpy(out, in, n);
    out[n] = 0;
}

} // namespace

Dialog::~Dialog() {
    std::free(title);
    std::free(saved);
    std::free(row_map);
}

BoxResult Dialog::Reset() {
    if (shown) return BoxResult::refused;
    lines.Clear();
    buttons.Clear();
    aliases.Clear();
    field_buffer = nullptr;
    field_row = 0;
    field_column = 0;
    field_width = 0;
    field_keys = nullptr;
    typed_count = 0;
    // A zero size makes the next Show call Measure for the new content.
    width = 0;
    height = 0;
    return BoxResult::done;
}

int Dialog::SetTitle(const char* text) {
    std::free(title);
    title = nullptr;
    if (!text) return 0;
    size_t n = std::strlen(text) + 1;
    title = static_cast<char*>(std::malloc(n));
    if (!title) return -2;
    std::memcpy(title, text, n);
    return 0;
}

int Dialog::AddLine(const char* text) {
    return lines.AddString(text ? text : "");
}

int Dialog::AddPaddedLine(const uint8_t* bytes, uint16_t length) {
    char* line = static_cast<char*>(std::malloc(static_cast<size_t>(length) + 1));
    if (!line) return -2;
    // A zero byte would end the string early, so it becomes a space: 'A', 0, 'B' gives "A B".
    for (size_t i = 0; i < length; ++i) line[i] = bytes[i] ? static_cast<char>(bytes[i]) : ' ';
    line[length] = 0;
    int result = lines.AddString(line);
    std::free(line);
    return result;
}

int Dialog::AddButton(uint16_t key, const char* label, const char* text) {
    return AddButtonAt(key, label, text, -1, -1);
}

// A row of -1 lets DrawButtons stack the button below the lines; a column of -1 counts as 0.
int Dialog::AddButtonAt(uint16_t key, const char* label, const char* text, int32_t row,
                        int32_t column) {
    DialogButton button{};
    button.key = key;
    copy_cut(button.label, label, sizeof button.label - 1);
    copy_cut(button.text, text, sizeof button.text - 1);
    button.row = row;
    button.column = column;
    return buttons.Add(&button, sizeof button);
}

int Dialog::AddKeyAlias(uint16_t key, uint16_t result) {
    DialogAlias alias{key, result};
    return aliases.Add(&alias, sizeof alias);
}

// Heights must match the rows Show uses: a title, two lines and one button give 1 + 1 + 2 + 1 + 2
// = 7, with the button on row 5 and its shadow on row 6.
void Dialog::Measure() {
    size_t w = 1, h = 1;
    if (title) {
        w = std::strlen(title);
        h += 1;
    }
    if (lines.First() == 0) {
        do {
            size_t n = std::strlen(static_cast<const char*>(lines.Current()));
            if (n > w) w = n;
            h += 1;
        } while (lines.Next() == 0);
        h += 1;
    }
    if (buttons.First() == 0) {
        do {
            DialogButton b;
            buttons.CopyCurrent(&b);
            // The 4 covers the two spaces around the label, the cap's shadow and the gap before
            // the text.
            size_t n = std::strlen(b.label) + std::strlen(b.text) + 4;
            if (n > w) w = n;
            h += 2;
        } while (buttons.Next() == 0);
    }
    w += 2;
    width = static_cast<uint16_t>(w < max_width ? w : max_width);
    height = static_cast<uint16_t>(h < max_height ? h : max_height);
}

void Dialog::SetSize(uint16_t w, uint16_t h) {
    width = static_cast<uint16_t>(w < max_width ? w : max_width);
    height = static_cast<uint16_t>(h < max_height ? h : max_height);
}

void Dialog::SetField(int32_t row, int32_t column, uint8_t w, char* buffer, const uint16_t* keys) {
    field_row = row;
    field_column = column;
    // Zero width means no field, so Show never reads a null buffer.
    field_width = buffer ? w : 0;
    field_buffer = buffer;
    field_keys = keys;
}

BoxResult Dialog::GetFrame(int32_t* row, int32_t* column, uint16_t* w, uint16_t* h) const {
    if (!shown) return BoxResult::refused;
    if (row) *row = frame_top;
    if (column) *column = left;
    if (w) *w = width;
    if (h) *h = height;
    return BoxResult::done;
}

void Dialog::AddTypedRow(int32_t row) {
    if (typed_count < sizeof typed_rows / sizeof typed_rows[0]) typed_rows[typed_count++] = row;
}
