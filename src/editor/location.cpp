/*
 * Empty bodies: GotoOffset moves nothing, and ParseLocation returns 0, output untouched.
 */
#include "editor/hexedit.h"

void HexEdit::Goto() {}
int HexEdit::ParseLocation(char*, file_offset*) {
    return 0;
}
void HexEdit::GotoOffset(file_offset) {}
