#include "editor/hexedit.h"

void HexEdit::Search(int) {}
int HexEdit::EditSearchString(int32_t, int32_t) {
    return 27;
}
int HexEdit::FindString(file_offset*, FILE*) {
    return 1;
}
