#include "editor/hexedit.h"

void HexEdit::InsertPrompt() {}
int HexEdit::InsertBytes(file_offset, uint32_t) {
    return 0;
}
