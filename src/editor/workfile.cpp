#include "editor/hexedit.h"

const char* HexEdit::MakeWorkFile() {
    return nullptr;
}
void HexEdit::ApplyChanges(uint8_t*, file_offset, uint32_t) {}
void HexEdit::SwitchToWorkFile(const char*, const char*) {}
