#include "console/win32_records.h"

#include "console/cp437.h"

namespace win32_records {

namespace {

constexpr uint16_t vk_escape = 0x1B;

} // namespace

CharRecord char_record(Cell cell) {
    return CharRecord{static_cast<uint16_t>(cp437::code_point(cell.ch)), cell.attr};
}

bool key_event(const KeyRecord& record, KeyEvent* event) {
    if (record.virtual_key == 0 && record.scan == 0 && record.unicode == 0) return false;
    uint8_t ch = 0;
    if (record.unicode != 0) {
        // Control characters (Ctrl+letter, Enter, Tab, Backspace, Ctrl+Backspace) are their
        // own bytes; the rest are glyphs of code page 437.
        const uint16_t u = record.unicode;
        const int byte = u < 0x20 || u == 0x7F ? u : cp437::from_code_point(u);
        // A character code page 437 lacks would turn into its key's scan code: no key.
        if (byte <= 0) return false;
        ch = static_cast<uint8_t>(byte);
    }
    // Some consoles deliver Esc without its character.
    if (ch == 0 && record.virtual_key == vk_escape) ch = 0x1B;
    *event = KeyEvent{record.down, record.virtual_key, record.scan, ch, record.control};
    return true;
}

bool mouse_event(const MouseRecord& record, bool* left_down, KeyEvent* event) {
    constexpr uint32_t moved = 1, double_click = 2, wheeled = 4, horizontal = 8;
    MouseAction action = MouseAction::none;
    const bool left = (record.buttons & 1) != 0;
    if (record.flags & wheeled) {
        const auto turn = static_cast<int16_t>(record.buttons >> 16);
        if (turn != 0) action = turn > 0 ? MouseAction::wheel_up : MouseAction::wheel_down;
    } else if (!(record.flags & horizontal)) {
        if (left && (!*left_down || (record.flags & double_click)))
            action = MouseAction::press;
        else if (left && (record.flags & moved))
            action = MouseAction::drag;
        else if (!left && *left_down)
            action = MouseAction::release;
        *left_down = left;
    }
    if (action == MouseAction::none) return false;
    *event = KeyEvent{true, 0, 0, 0, record.control & control_flag::shift};
    event->mouse = action;
    event->mouse_row = record.row;
    event->mouse_col = record.col;
    return true;
}

} // namespace win32_records
