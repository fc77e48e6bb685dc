#include "editor/hexedit.h"

// Opens the file named on the command line for update, or read-only.
int HexEdit::OpenFile() {
    file = std::fopen(file_name, "rb+");
    if (!file) {
        file = std::fopen(file_name, "rb");
        if (!file) return 0;
        read_only = 1;
    }
    return 1;
}
