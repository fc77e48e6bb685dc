#pragma once

#include <atomic>
#include <cstdint>

#include "console/key_event.h"

// Key codes: a typed character in the low byte (sign-extended), or a PC scan code in the
// high byte; Shift, Ctrl and Alt combinations have codes of their own.
namespace key {
constexpr uint16_t ctrl_a = 0x0001;
constexpr uint16_t ctrl_f = 0x0006;
constexpr uint16_t backspace = 0x0008;
constexpr uint16_t tab = 0x0009;
constexpr uint16_t ctrl_j = 0x000A;
constexpr uint16_t ctrl_l = 0x000C;
constexpr uint16_t enter = 0x000D;
constexpr uint16_t ctrl_p = 0x0010;
constexpr uint16_t ctrl_v = 0x0016;
constexpr uint16_t ctrl_x = 0x0018;
constexpr uint16_t ctrl_z = 0x001A;
constexpr uint16_t esc = 0x001B;
constexpr uint16_t alt_b = 0x3000;
constexpr uint16_t alt_a = 0x1E00;
constexpr uint16_t alt_c = 0x2E00;
constexpr uint16_t alt_d = 0x2000;
constexpr uint16_t alt_e = 0x1200;
constexpr uint16_t alt_v = 0x2F00;
constexpr uint16_t alt_f = 0x2100;
constexpr uint16_t alt_h = 0x2300;
constexpr uint16_t alt_i = 0x1700;
constexpr uint16_t alt_l = 0x2600;
constexpr uint16_t alt_o = 0x1800;
constexpr uint16_t alt_n = 0x3100;
constexpr uint16_t alt_r = 0x1300;
constexpr uint16_t alt_y = 0x1500;
constexpr uint16_t alt_z = 0x2C00;
constexpr uint16_t alt_s = 0x1F00;
constexpr uint16_t alt_t = 0x1400;
constexpr uint16_t alt_x = 0x2D00;
constexpr uint16_t f1 = 0x3B00;
constexpr uint16_t f2 = 0x3C00;
constexpr uint16_t f3 = 0x3D00;
constexpr uint16_t f4 = 0x3E00;
constexpr uint16_t f5 = 0x3F00;
constexpr uint16_t f6 = 0x4000;
constexpr uint16_t f7 = 0x4100;
constexpr uint16_t f8 = 0x4200;
constexpr uint16_t f9 = 0x4300;
constexpr uint16_t f10 = 0x4400;
constexpr uint16_t shift_f1 = 0x5400;
constexpr uint16_t shift_f2 = 0x5500;
constexpr uint16_t shift_f4 = 0x5700;
constexpr uint16_t shift_f6 = 0x5900;
constexpr uint16_t home = 0x4700;
constexpr uint16_t up = 0x4800;
constexpr uint16_t page_up = 0x4900;
constexpr uint16_t left = 0x4B00;
constexpr uint16_t right = 0x4D00;
constexpr uint16_t end = 0x4F00;
constexpr uint16_t down = 0x5000;
constexpr uint16_t page_down = 0x5100;
constexpr uint16_t ins = 0x5200;
constexpr uint16_t del = 0x5300;
constexpr uint16_t ctrl_end = 0x7500;
constexpr uint16_t ctrl_page_down = 0x7600;
constexpr uint16_t ctrl_home = 0x7700;
constexpr uint16_t ctrl_page_up = 0x8400;
constexpr uint16_t ctrl_c = 0x9200; // only from the interrupt handler
// A mouse report; never typed (Key::mouse says what it was).
constexpr uint16_t mouse = 0xFE00;
// Around a bracketed paste.
constexpr uint16_t paste_start = 0xA200;
constexpr uint16_t paste_end = 0xA300;

// The value of a key that types a hex digit (either case), or -1.
constexpr int hex_digit(uint16_t code) {
    if (code >= '0' && code <= '9') return code - '0';
    if (code >= 'a' && code <= 'f') return code - 'a' + 10;
    if (code >= 'A' && code <= 'F') return code - 'A' + 10;
    return -1;
}
} // namespace key

// A key as the editor takes it, from the ring to the commands: its key code and the
// Shift, Ctrl and Alt state it was pressed in (control_flag bits).
struct Key {
    uint16_t code = 0;
    uint32_t control = 0;
    // For key::mouse: the action and its cell.
    MouseAction mouse = MouseAction::none;
    uint16_t row = 0;
    uint16_t col = 0;

    constexpr bool shifted() const { return (control & control_flag::shift) != 0; }
    constexpr bool operator==(uint16_t other) const { return code == other; }
};

// The program's one queue of keys: device key events are turned into key codes and kept,
// each with its state, until a front takes them. The same on every system.
class key_queue {
  public:
    // Takes in what the device has, presents the frame unless keys are waiting behind it
    // (con_frame_due), and says whether a key is waiting.
    int poll();
    // Takes in what the device has and says whether a frame drawn now would be presented;
    // when not, the next poll does not present either, so the caller may skip drawing it.
    bool frame_due();
    // Queues the key code in the present state; 0 when the ring is full.
    int put(uint16_t code);
    int take(Key* key);
    // The Shift, Ctrl and Alt state of the key last taken; with none queued, the latest.
    uint32_t control_state() const { return control; }
    static void translate_ctrl(uint16_t* code);
    static void translate_alt(uint16_t* code);

    // Turns one event into the ring (or only into the control state).
    void accept(const KeyEvent& event);
    // Called from the SIGINT handler: only counts; the next poll queues the key code.
    void note_interrupt() { interrupts.fetch_add(1, std::memory_order_relaxed); }
    // Forget queued keys and state; for tests.
    void reset();

  private:
    void gather();
    // Each key keeps the state it was pressed in: the events after it in one read (its
    // release, Shift's release) must not decide how it is taken.
    int put(uint16_t code, uint32_t state);
    // Free slots: the ring holds at most 255 codes.
    int Room() const { return 255 - (write_index - read_index + 256) % 256; }

    uint32_t control = 0;
    Key ring[256] = {};
    uint16_t read_index = 0;
    uint16_t write_index = 0;
    bool hold_next = false;
    std::atomic<int> interrupts{0};
};

key_queue& the_keyboard();

// A module's front on the one keyboard.
class keyboard {
  public:
    Key get_key();
    int poll();
    bool frame_due();
    uint16_t shift_state();
    int push_key(uint16_t code);
};

// The key code one event forms before Shift, Ctrl and Alt are applied.
uint16_t key_code_of(const KeyEvent& event);
