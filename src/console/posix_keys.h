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
    // For a reply: 'c' device attributes, 'y' a mode report, 'R' a cursor report.
    char reply_type = 0;
    bool private_mode = false; // a mode report for a DEC private mode (CSI ? ... $ y)
    int mode = 0;
    int value = 0;
};

// Looks at the start of bytes (n > 0). utf8: bytes above 0x7F are UTF-8, else Latin-1.
// at_end: no more bytes are coming (the escape time passed), so nothing is partial.
Step decode(const uint8_t* bytes, size_t n, bool utf8, bool at_end);

// Keeps the bytes of an unfinished sequence between reads and queues the events.
class Decoder {
  public:
    explicit Decoder(bool utf8 = true) : utf8(utf8) {}
    void set_utf8(bool on) { utf8 = on; }
    void feed(const uint8_t* bytes, size_t n);
    // The escape time passed without another byte: resolve what is pending.
    void finish();
    bool pending() const { return !buffer.empty(); }
    // Moves up to max queued events to out; returns how many.
    int take(KeyEvent* out, int max);
    size_t queued() const { return events.size() - head; }
    // The last report for synchronized output (mode 2026): -1 none yet, else its value.
    int sync_output_report() const { return sync_report; }
    // Whether a device attributes reply came, which ends every answer to earlier queries.
    bool attributes_seen() const { return attributes; }
    // Forgets pending bytes, queued events and the attributes reply; the last sync
    // report stays, since the terminal is the same.
    void clear();

  private:
    void run(bool at_end);

    bool utf8;
    std::string buffer;
    std::vector<KeyEvent> events;
    size_t head = 0;
    int sync_report = -1;
    bool attributes = false;
};

} // namespace posix_keys
