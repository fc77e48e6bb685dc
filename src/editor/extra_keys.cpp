#include "console/keyboard.h"
#include "editor/hexedit.h"

// Commands on keys the command table leaves free; they change nothing its keys do.
bool HexEdit::ExtraKey(uint16_t key_code) {
    switch (key_code) {
    case key::alt_z:
        Undo();
        return true;
    case key::alt_y:
        Redo();
        return true;
    case key::shift_f4:
        Search(1, true);
        return true;
    case key::alt_i:
        Inspector();
        return true;
    case key::alt_r:
        if (doc.ReadOnly())
            ReadOnlyAlert();
        else
            Replace();
        return true;
    case key::shift_f1:
        ShowHelp(true);
        return true;
    default:
        return false;
    }
}
