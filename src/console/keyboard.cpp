#include "console/keyboard.h"

#include "console/console.h"
#include "console/terminal.h"

namespace {

bool is_fkey(uint16_t code) {
    return code >= 0x3B00 && code <= 0x4400;
}

int upper_letter(uint16_t code) {
    int c = code & 0xFF;
    if (c >= 'a' && c <= 'z') c -= 0x20;
    return (c >= 'A' && c <= 'Z') ? c : 0;
}

struct Map {
    uint16_t in;
    uint16_t out;
};

constexpr Map ctrl_map[] = {{0x000D, 0x000A}, {0x4700, 0x7700}, {0x4800, 0x8D00},
                            {0x4900, 0x8400}, {0x4B00, 0x7300}, {0x4D00, 0x7400},
                            {0x4F00, 0x7500}, {0x5000, 0x9100}, {0x5100, 0x7600}};

constexpr Map alt_map[] = {{0x4700, 0x9700}, {0x4800, 0x9800}, {0x4900, 0x9900}, {0x4B00, 0x9B00},
                           {0x4D00, 0x9D00}, {0x4F00, 0x9F00}, {0x5000, 0xA000}, {0x5100, 0xA100}};

// Scan codes of the letter keys A..Z.
constexpr uint8_t letter_scan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                     0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                     0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

void apply(const Map* map, size_t n, uint16_t* code) {
    for (size_t i = 0; i < n; ++i)
        if (map[i].in == *code) {
            *code = map[i].out;
            return;
        }
}

bool state_only_key(uint16_t vk) {
    return vk == 0x10 || vk == 0x11 || vk == 0x12 || vk == 0x14 || vk == 0x90 || vk == 0x91;
}

} // namespace

namespace {
// Reached from the interrupt handler: it must exist before any code runs, with no guard.
constinit key_queue the_queue;
} // namespace

key_queue& the_keyboard() {
    return the_queue;
}

uint16_t key_code_of(const KeyEvent& event) {
    if (event.ch != 0)
        return static_cast<uint16_t>(static_cast<int16_t>(static_cast<int8_t>(event.ch)));
    return static_cast<uint16_t>(event.scan << 8);
}

void key_queue::translate_ctrl(uint16_t* code) {
    if (int letter = upper_letter(*code)) {
        *code = static_cast<uint16_t>(letter - 0x40);
        return;
    }
    if (is_fkey(*code)) {
        *code = static_cast<uint16_t>(*code + 0x2300);
        return;
    }
    apply(ctrl_map, sizeof ctrl_map / sizeof ctrl_map[0], code);
}

void key_queue::translate_alt(uint16_t* code) {
    if (is_fkey(*code)) {
        *code = static_cast<uint16_t>(*code + 0x2D00);
        return;
    }
    if (int letter = upper_letter(*code)) {
        *code = static_cast<uint16_t>(letter_scan[letter - 'A'] << 8);
        return;
    }
    apply(alt_map, sizeof alt_map / sizeof alt_map[0], code);
}

void key_queue::accept(const KeyEvent& event) {
    const uint32_t state = event.control;
    if (read_index == write_index) control = state;
    if (event.mouse != MouseAction::none) {
        if (put(key::mouse, state)) {
            Key& k = ring[(write_index + 255) % 256];
            k.mouse = event.mouse;
            k.row = event.mouse_row;
            k.col = event.mouse_col;
        }
        return;
    }
    if (!event.down || state_only_key(event.virtual_key)) return;
    uint16_t code = key_code_of(event);
    if (is_fkey(code) && (state & control_flag::shift)) code = static_cast<uint16_t>(code + 0x1900);
    if (state & (control_flag::left_alt | control_flag::right_alt))
        translate_alt(&code);
    else if (state & (control_flag::left_ctrl | control_flag::right_ctrl))
        translate_ctrl(&code);
    put(code, state);
}

void key_queue::gather() {
    // No key is ever dropped: Ctrl+C waits for room like the others, and only as many
    // events as the ring has room for are taken; the device keeps the rest, in order.
    int interrupted = interrupts.exchange(0, std::memory_order_relaxed);
    while (interrupted > 0 && put(key::ctrl_c)) --interrupted;
    if (interrupted > 0) interrupts.fetch_add(interrupted, std::memory_order_relaxed);
    // Keys already in the ring are enough to know one is waiting: the device is read
    // again once they are taken, so a burst costs no read for every key.
    if (read_index != write_index) return;
    KeyEvent events[64];
    int room;
    while ((room = Room()) > 0) {
        const int n = term::read_events(events, room < 64 ? room : 64);
        if (n <= 0) break;
        for (int i = 0; i < n; ++i) accept(events[i]);
    }
}

bool key_queue::frame_due() {
    gather();
    hold_next = !con_frame_due(read_index != write_index);
    return !hold_next;
}

int key_queue::poll() {
    gather();
    const bool waiting = read_index != write_index;
    // The frame goes out before a wait for input; keys already waiting are taken first,
    // and a frame its caller chose not to draw is not sent either.
    if (!hold_next && con_frame_due(waiting)) con_present();
    hold_next = false;
    return waiting;
}

int key_queue::put(uint16_t code) {
    return put(code, control);
}

int key_queue::put(uint16_t code, uint32_t state) {
    uint16_t next = static_cast<uint16_t>((write_index + 1) % 256);
    if (next == read_index) return 0;
    ring[write_index] = Key{code, state};
    write_index = next;
    return 1;
}

int key_queue::take(Key* key) {
    if (read_index == write_index) return 0;
    *key = ring[read_index];
    control = key->control;
    read_index = static_cast<uint16_t>((read_index + 1) % 256);
    return 1;
}

void key_queue::reset() {
    control = 0;
    read_index = write_index = 0;
    hold_next = false;
    interrupts.store(0);
}

Key keyboard::get_key() {
    key_queue& kb = the_keyboard();
    while (!kb.poll()) term::wait_input(con_wait_limit());
    Key key;
    kb.take(&key);
    return key;
}

int keyboard::poll() {
    return the_keyboard().poll();
}

bool keyboard::frame_due() {
    return the_keyboard().frame_due();
}

uint16_t keyboard::shift_state() {
    uint32_t c = the_keyboard().control_state();
    uint16_t s = 0;
    if (c & control_flag::shift) s |= 0x0001;
    if (c & (control_flag::left_ctrl | control_flag::right_ctrl)) s |= 0x0010;
    if (c & (control_flag::left_alt | control_flag::right_alt)) s |= 0x0100;
    if (c & control_flag::caps_lock) s |= 0x1000;
    if (c & control_flag::num_lock) s |= 0x2000;
    if (c & control_flag::scroll_lock) s |= 0x4000;
    return s;
}

int keyboard::push_key(uint16_t code) {
    return the_keyboard().put(code);
}
