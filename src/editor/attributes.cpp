#include "editor/hexedit.h"

void HexEdit::ConfigureAttributes() {}
int HexEdit::StoreConfig() {
    return 0;
}
