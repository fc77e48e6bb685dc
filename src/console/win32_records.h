#pragma once

#include <cstdint>

#include "console/console.h"
#include "console/key_event.h"

// The pure half of the Windows console device: cells to the console's cell records and its
// key records to key events. Plain data of the same shape, so it is tested everywhere.
namespace win32_records {

// A cell as the console's wide output takes it: a UTF-16 character, then the attribute
// (whose bits are the PC attribute's own).
struct CharRecord {
    uint16_t ch;
    uint16_t attributes;
};

// The fields of a console key record.
struct KeyRecord {
    bool down;
    uint16_t repeat;
    uint16_t virtual_key;
    uint16_t scan;
    uint16_t unicode;
    uint32_t control;
};

// The fields of a console mouse record.
struct MouseRecord {
    uint16_t col;
    uint16_t row;
    uint32_t buttons; // the wheel's turn in the high word
    uint32_t flags;   // moved 1, double click 2, wheel 4, horizontal wheel 8
    uint32_t control;
};

// The code page 437 glyph of the cell's character, as UTF-16 (all of them lie in the
// basic plane), never a control character.
CharRecord char_record(Cell cell);

// The event the record stands for; false for a record that forms none (a key the console
// could not name: no virtual key, no scan code and no character).
bool key_event(const KeyRecord& record, KeyEvent* event);

// The mouse event the record stands for (the left button and the wheel); false for none.
// left_down: whether the left button was held, kept from record to record, since the
// console says which buttons are down rather than which changed.
bool mouse_event(const MouseRecord& record, bool* left_down, KeyEvent* event);

} // namespace win32_records
