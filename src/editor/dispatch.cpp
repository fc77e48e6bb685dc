#include "editor/hexedit.h"

#include <cstdlib>

int HexEdit::Dispatch(uint16_t*) {
    return -7;
}
int HexEdit::ConfirmExit() {
    return 'Y';
}
void* HexEdit::Alloc(int32_t size) {
    return std::malloc(static_cast<size_t>(size));
}
void HexEdit::Abort(Dialog*, const char*) {
    std::exit(255);
}
