#include "editor/hexedit.h"

int HexEdit::Save() {
    return 1;
}
int HexEdit::ConfirmSave() {
    return 27;
}
