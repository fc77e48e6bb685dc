#pragma once

#include <cstdint>
#include <span>

#include "dialog/dialog.h"

// One button of a help page.
struct HelpRow {
    uint16_t key;
    const char* label;
    const char* text;
    int32_t row; // -1: the box's next row in the left column
    int32_t column;
};

// The buttons and key aliases of help page 1 or 2, as the help box shows them.
std::span<const HelpRow> help_page_rows(int page);
std::span<const DialogAlias> help_page_aliases(int page);
