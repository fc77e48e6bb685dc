#include "editor/hexedit.h"

int HexEdit::MoveRight() {
    return 0;
}
int HexEdit::MoveLeft() {
    return 0;
}
void HexEdit::MoveUp() {}
void HexEdit::MoveDown() {}
void HexEdit::RowStart() {}
void HexEdit::RowEnd() {}
void HexEdit::PageUp() {}
void HexEdit::PageDown() {}
void HexEdit::PageTop() {}
void HexEdit::PageEnd() {}
void HexEdit::FileTop() {}
void HexEdit::FileEnd() {}
void HexEdit::TogglePane() {}
