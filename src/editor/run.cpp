#include "editor/hexedit.h"

#include "config/attributes.h"

HexEdit::HexEdit() : attrs(attribute_block()) {}
HexEdit::~HexEdit() {}
void HexEdit::Run(int, char**) {}
int HexEdit::ParseArgs(int, char**, file_offset*, int*) {
    return 0;
}
void HexEdit::PrintBanner() {}
extern "C" void on_ctrl_c(int) {}
