#include "editor/hexedit.h"

int HexEdit::Start() {
    return -1;
}
void HexEdit::RestoreConsole() {}
void HexEdit::LoadPage() {}
void HexEdit::ColourPage() {}
void HexEdit::DrawPage() {}
void HexEdit::DrawByte(int32_t, uint8_t, uint8_t) {}
void HexEdit::DrawCursor() {}
void HexEdit::EraseCursor() {}
void HexEdit::DrawStatus() {}
file_offset HexEdit::CursorOffset() const {
    return 0;
}
uint32_t HexEdit::Percent(uint32_t, uint32_t) {
    return 0;
}
void HexEdit::ReloadPage() {}
