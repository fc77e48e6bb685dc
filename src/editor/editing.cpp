#include "editor/hexedit.h"

void HexEdit::TypeKey(uint16_t) {}
void HexEdit::RecordChange(file_offset, uint8_t, uint8_t) {}
void HexEdit::UndoChange(file_offset) {}
void HexEdit::Backspace() {}
void HexEdit::ReadOnlyAlert() {}
