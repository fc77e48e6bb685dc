/*
 * Help does nothing but return 0; About has an empty body.
 */
#include "editor/hexedit.h"

int HexEdit::Help() {
    return 0;
}
void HexEdit::About() {}
