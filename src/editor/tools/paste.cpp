#include <string>

#include "console/keyboard.h"
#include "editor/hexedit.h"
#include "editor/tools/hex_text.h"

bool HexEdit::TakePaste(const Key& key) {
    if (key.code == key::paste_start) {
        pasting = true;
        pasted.clear();
        return true;
    }
    if (!pasting) return false;
    if (key.code != key::paste_end) {
        pasted.push_back(key.code);
        return true;
    }
    pasting = false;
    TypePasted();
    pasted.clear();
    return true;
}

// What was pasted is typed as the keys would type it, one undo step for all. The hex pane
// takes the hex text only: a dump's spaces and line ends, a C array's commas and 0x.
void HexEdit::TypePasted() {
    if (pasted.empty()) return;
    if (doc.ReadOnly()) {
        ReadOnlyAlert();
        return;
    }
    doc.History().OpenGroup();
    if (view.pane() == Pane::ascii) {
        for (uint16_t code : pasted) TypeKey(Key{code, 0});
    } else {
        std::string text;
        for (uint16_t code : pasted)
            if (code <= 0xFF) text += static_cast<char>(code);
        const HexText hex = parse_hex_text(text);
        static constexpr char digits[] = "0123456789abcdef";
        for (uint8_t b : hex.bytes) {
            TypeKey(Key{static_cast<uint16_t>(digits[b >> 4]), 0});
            TypeKey(Key{static_cast<uint16_t>(digits[b & 0x0F]), 0});
        }
        if (hex.high_digit >= 0) TypeKey(Key{static_cast<uint16_t>(digits[hex.high_digit]), 0});
    }
    doc.History().CloseGroup();
}
