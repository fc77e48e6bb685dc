#include "editor/hexedit.h"

char* HexEdit::AskFileName(const char*) {
    return nullptr;
}
void HexEdit::BlockCopy() {}
void HexEdit::BlockCut() {}
void HexEdit::BlockPaste() {}
