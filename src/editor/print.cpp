/*
 * Printing does nothing here; the calls with a result return 0.
 */
#include "editor/hexedit.h"

void HexEdit::Print() {}
int HexEdit::PrintRange(const char*, file_offset, file_offset) {
    return 0;
}
int HexEdit::PrintLine(FILE*, file_offset, const uint8_t*, int) {
    return 0;
}
void HexEdit::PrintCanceled() {}
