/*
 * Asks for a type and value and finds the number in the document. The entry becomes a masked byte
 * pattern and the search string; SearchNumber then lets the ordinary string search propose
 * offsets, and NumberAt tests each for alignment and value. Both read the query that FindNumber
 * stores in number, so it has to be set before they run.
 */
#include <cstring>
#include <string>

#include "console/keyboard.h"
#include "dialog/dialog.h"
#include "editor/hexedit.h"

namespace {

// What the value field takes: types, digits, hex, signs, exponents, a tolerance.
const uint16_t number_keys[] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c',
                                'd', 'e', 'f', 'i', 'l', 'n', 's', 'u', 'x', 'A', 'B', 'C', 'D',
                                'E', 'F', 'I', 'N', 'X', '.', '-', '+', '~', ' ', 0};

constexpr int field_width = 30;

} // namespace

// The box is built anew on each pass, so a parse error or the new state of the Alt+L switch shows
// at once.
void HexEdit::FindNumber() {
    std::string message;
    DimPage();
    for (;;) {
        Dialog box;
        box.SetTitle("Find Number");
        box.AddLine(("Type and value: " + std::string(field_width, ' ')).c_str());
        box.AddLine(" ");
        box.AddLine("  u8-u64 s8-s64 f32 f64, then le or be;");
        box.AddLine("  decimal or 0x hex; a float~tolerance");
        box.AddLine((" " + message).c_str());
        box.AddButton(key::alt_l, "Alt L",
                      number_aligned ? "Aligned Only?: Yes" : "Aligned Only?: No");
        box.AddButton(key::enter, "Enter", "Find");
        box.AddButton(key::esc, " Esc ", "Cancel");
        box.SetField(2, 17, field_width, number_text, number_keys);
        uint16_t k = 0;
        if (box.Run(&k) != BoxResult::done || k == key::esc) {
            UndimPage();
            return;
        }
        if (k == key::alt_l) {
            number_aligned = !number_aligned;
            continue;
        }
        // Parsed into a local, so a rejected entry leaves the last good number in place.
        NumberQuery q;
        message = parse_number_query(number_text, &q);
        if (!message.empty()) continue;
        number = q;
        // The search string becomes the number's bytes, so that F4 and Alt+A take it on.
        std::vector<uint8_t> open(static_cast<size_t>(q.size));
        // The search takes the open bits, the inverse of the query's mask: 0xFF, a fixed byte,
        // becomes 0x00.
        for (int i = 0; i < q.size; ++i)
            open[static_cast<size_t>(i)] = static_cast<uint8_t>(~q.mask[i]);
        SetSearchMask({q.bytes, static_cast<size_t>(q.size)}, open);
        number_active = true;
        break;
    }
    UndimPage();
    SearchNumber(false);
}

bool HexEdit::NumberAt(file_offset at) {
    uint8_t b[8];
    const size_t size = static_cast<size_t>(number.size);
    // Aligned means a multiple of the value's own size: a 4-byte value at offset 6 is refused, as
    // 6 % 4 is 2.
    if (number_aligned && at % size != 0) return false;
    // Getting fewer bytes than the value needs counts as no match.
    return doc.ShownBytes(at, b, size) == size && number.Accepts(b);
}

void HexEdit::SearchNumber(bool backward) {
    // Bytes of a number never fold.
    const int32_t fold = ignore_case;
    ignore_case = 0;
    file_offset at = CursorOffset();
    bool found = false;
    while (!found) {
        const int r =
            backward ? FindStringBackward(&at, doc.Stream()) : FindString(&at, doc.Stream());
        if (r != 0) break;
        found = NumberAt(at);
    }
    // Found or not, the loop ends here, so the user's setting comes back.
    ignore_case = fold;
    if (found) {
        GotoOffset(at);
        return;
    }
    DimPage();
    Dialog box;
    box.SetTitle("Number Not Found");
    // Appended rather than summed: g++ 12 warns of the sum wrongly (-Wrestrict).
    std::string line(1, ' ');
    line.append(number_text).push_back(' ');
    box.AddLine(line.c_str());
    box.AddButton(key::enter, "Enter", "OK");
    box.AddKeyAlias(key::esc, key::enter);
    uint16_t chosen = 0;
    box.Run(&chosen);
    UndimPage();
}
