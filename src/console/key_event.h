#pragma once

#include <cstdint>

// What a mouse report says the left button or the wheel did.
enum class MouseAction : uint8_t { none, press, drag, release, wheel_up, wheel_down };

// One key event in the platform-neutral form every device delivers.
struct KeyEvent {
    bool down;
    uint16_t virtual_key; // Windows virtual-key code
    uint16_t scan;        // PC scan code
    uint8_t ch;           // code page 437 character, 0 for none
    uint32_t control;     // Windows control-key flags
    // A mouse report instead of a key: the action and its cell (from 0).
    MouseAction mouse = MouseAction::none;
    uint16_t mouse_row = 0;
    uint16_t mouse_col = 0;
};

namespace control_flag {
constexpr uint32_t right_alt = 0x0001;
constexpr uint32_t left_alt = 0x0002;
constexpr uint32_t right_ctrl = 0x0004;
constexpr uint32_t left_ctrl = 0x0008;
constexpr uint32_t shift = 0x0010;
constexpr uint32_t num_lock = 0x0020;
constexpr uint32_t scroll_lock = 0x0040;
constexpr uint32_t caps_lock = 0x0080;
} // namespace control_flag
