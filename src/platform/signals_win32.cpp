#include <io.h>

#include <atomic>

#include "platform/handler_text.h"
#include "platform/signals.h"

// The console's close and break events end the program through the console device; what
// they may still do for the user's data is kept here, as on POSIX.
namespace platform {

namespace {

HandlerText<1200> note;
HandlerText<512> scratch;
std::atomic<bool> held{false};

} // namespace

void set_end_note(const char* text) {
    note.Set(text);
}

void set_scratch_file(const char* name) {
    scratch.Set(name);
}

void end_by_signal(int fd) {
    if (scratch.present) _unlink(scratch.text);
    scratch.present = false;
    if (fd < 0 || note.length == 0) return;
    _write(fd, "\n", 1);
    _write(fd, note.text, static_cast<unsigned>(note.length));
    _write(fd, "\n", 1);
}

int ending_signals(int*, int) {
    return 0;
}

void ignore_size_limit_signal() {}

void hold_end_signals() {
    held.store(true);
}

void release_end_signals() {
    held.store(false);
}

bool end_signals_held() {
    return held.load();
}

} // namespace platform
