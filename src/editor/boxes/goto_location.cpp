#include <cctype>
#include <cstdint>
#include <cstring>

#include "console/console.h"
#include "dialog/dialog.h"
#include "editor/hexedit.h"

namespace {

const uint16_t location_keys[] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9',
                                  'a', 'b', 'c', 'd', 'e', 'f', 'h', '%', 'A', 'B',
                                  'C', 'D', 'E', 'F', 'H', 'x', 'X', 0};

// The value of n hex digits; false for another character or more than 64 bits.
bool hex_value(const char* s, size_t n, file_offset* value) {
    file_offset number = 0;
    for (size_t i = 0; i < n; ++i) {
        char c = s[i];
        file_offset d;
        if (c >= '0' && c <= '9')
            d = static_cast<file_offset>(c - '0');
        else if (c >= 'a' && c <= 'f')
            d = static_cast<file_offset>(c - 'a' + 10);
        else
            return false;
        // More than sixteen significant digits do not fit: not a place in any file.
        if (number >> 60 != 0) return false;
        number = (number << 4) | d;
    }
    *value = number;
    return true;
}

bool all_decimal(const char* s, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

// The value of n decimal digits; false when it does not fit 64 bits, rather than wrapping
// to some other place in the file.
bool decimal_value(const char* s, size_t n, file_offset* value) {
    file_offset number = 0;
    for (size_t i = 0; i < n; ++i) {
        const file_offset d = static_cast<file_offset>(s[i] - '0');
        if (number > (UINT64_MAX - d) / 10u) return false;
        number = number * 10u + d;
    }
    *value = number;
    return true;
}

} // namespace

void HexEdit::Goto() {
    DimPage();
    Dialog box;
    box.SetTitle("Goto Location");
    box.AddLine("Location:           ");
    box.AddLine(" ");
    box.AddLine("  % = Percent");
    box.AddLine("  h = Hexadecimal");
    box.AddButton(13, "Enter", "Go");
    box.AddButton(27, " Esc ", "Cancel");
    char text[11] = {};
    box.SetField(2, 11, 10, text, location_keys);
    uint16_t answer = 0;
    box.Run(&answer);
    UndimPage();
    if (answer == 27) return;
    for (char* p = text; *p; ++p)
        *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    file_offset offset = 0;
    if (ParseLocation(text, &offset)) GotoOffset(offset);
}

int HexEdit::ParseLocation(char* text, file_offset* offset) {
    size_t n = std::strlen(text);
    if (n > 0 && text[n - 1] == '%') {
        if (!all_decimal(text, n - 1)) return 0;
        text[--n] = 0;
        file_offset number = 0;
        if (!decimal_value(text, n, &number) || number > 100) return 0;
        file_offset o;
        if (doc.Size() > UINT32_MAX)
            // Exact: the share of the whole hundredths plus that of the remainder.
            o = number * (doc.Size() / 100u) + number * (doc.Size() % 100u) / 100u;
        else if (doc.Size() > 42949672u)
            o = number * (doc.Size() / 100u);
        else
            o = number * doc.Size() / 100u;
        ++o;
        *offset = o > doc.Size() ? doc.Size() : o;
        return 1;
    }
    if (all_decimal(text, n)) return decimal_value(text, n, offset);
    // 0x100 as C writes it: the digits after the prefix, with no trailing h.
    if (n >= 2 && text[0] == '0' && text[1] == 'x') return hex_value(text + 2, n - 2, offset);
    if (text[n - 1] == 'h') text[--n] = 0;
    return hex_value(text, n, offset);
}

void HexEdit::GotoOffset(file_offset offset) {
    if (offset > doc.Size()) return;
    view.EndDigit();
    const file_offset top = view.Top();
    if (offset >= top && offset - top < view.PageSize()) {
        view.CursorTo(offset);
        return;
    }
    // The page starts on the offset's row, the cursor on its first row.
    view.MoveTo(place_on_row(offset, 0, 0, view.BytesPerRow()));
    ReloadPage();
}
