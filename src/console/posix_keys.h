#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "console/key_event.h"

// Turns the bytes a terminal sends into key events.
namespace posix_keys {

// How long an ESC waits for the rest of a sequence before it counts as the Esc key.
constexpr int escape_time_ms = 25;

struct Step {
    enum Kind {
        key,     // one key press, in event
        reply,   // a terminal's answer to a query, never typed
        nothing, // bytes that form no key
        partial, // the start of a sequence: wait for more bytes or the escape time
    };
    Kind kind = nothing;
    size_t used = 0; // bytes taken; 0 for partial
    KeyEvent event{};
    // For a reply: 'c' device attributes, 'y' a mode report, 'R' a cursor report, 'u' the
    // kitty keyboard flags, 'm' a key modifier option (mode 4 is modifyOtherKeys).
    char reply_type = 0;
    bool private_mode = false; // a mode report for a DEC private mode (CSI ? ... $ y)
    int mode = 0;
    int value = 0;
};

// How the terminal at hand sends what its bytes alone do not tell.
struct Keying {
    bool utf8 = true; // bytes above 0x7F are UTF-8, else Latin-1
    // U+00A1..U+00FF are Alt and the key of their low seven bits, as xterm's eight-bit
    // meta sends Alt+key: for a character pane that types no character above 0x7F.
    bool eight_bit_meta = false;
    // CSI P, Q, R, S alone are F1..F4, as the kitty protocol sends them; st sends CSI P
    // for Del.
    bool bare_function_keys = false;
    // rxvt: CSI 23 ~ and CSI 24 ~ are Shift+F1 and Shift+F2, which it numbers as F11 and
    // F12 (its F11 and F12 send the same).
    bool rxvt_function_keys = false;
};

// Looks at the start of bytes (n > 0). at_end: no more bytes are coming (the escape time
// passed), so nothing is partial.
Step decode(const uint8_t* bytes, size_t n, const Keying& keying, bool at_end);

// Keeps the bytes of an unfinished sequence between reads and queues the events.
class Decoder {
  public:
    explicit Decoder(bool utf8 = true) { keying.utf8 = utf8; }
    void set_utf8(bool on) { keying.utf8 = on; }
    void set_eight_bit_meta(bool on) { keying.eight_bit_meta = on; }
    void set_bare_function_keys(bool on) { keying.bare_function_keys = on; }
    void set_rxvt_function_keys(bool on) { keying.rxvt_function_keys = on; }
    void feed(const uint8_t* bytes, size_t n);
    // The escape time passed without another byte: resolve what is pending.
    void finish();
    bool pending() const { return !buffer.empty() || in_string; }
    // Moves up to max queued events to out; returns how many.
    int take(KeyEvent* out, int max);
    size_t queued() const { return events.size() - head; }
    // The last report for a DEC private mode (CSI ? mode ; value $ y): -1 none yet, else
    // its value (0 unknown, 1 set, 2 reset, 3 always set, 4 always reset).
    int mode_report(int mode) const;
    int sync_output_report() const { return mode_report(2026); }
    // The kitty keyboard protocol's flags (CSI ? flags u): -1 when the terminal did not say.
    int kitty_flags_report() const { return kitty_report; }
    // xterm's modifyOtherKeys level (CSI > 4 ; level m): -1 when the terminal did not say.
    int modify_other_keys_report() const { return modify_keys_report; }
    // Whether a device attributes reply came, which ends every answer to earlier queries.
    bool attributes_seen() const { return attributes; }
    // Forgets pending bytes, queued events and the attributes reply; the reports stay,
    // since the terminal is the same.
    void clear();

  private:
    void run(bool at_end);
    void note_mode(int mode, int value);

    struct ModeReport {
        int mode = 0;
        int value = 0;
    };

    Keying keying;
    std::string buffer;
    bool in_string = false; // inside a terminal string too long to keep
    std::vector<KeyEvent> events;
    size_t head = 0;
    ModeReport modes[8];
    int kitty_report = -1;
    int modify_keys_report = -1;
    bool attributes = false;
};

} // namespace posix_keys
