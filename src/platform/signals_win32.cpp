#include <io.h>

#include <atomic>
#include <cstring>

#include "platform/signals.h"

// The console's close and break events end the program through the console device; what
// they may still do for the user's data is kept here, as on POSIX.
namespace platform {

namespace {

char note[1200];
size_t note_length = 0;
char scratch[512];
bool has_scratch = false;
std::atomic<bool> held{false};

void store(char* buffer, size_t size, const char* text, size_t* length) {
    size_t n = text ? std::strlen(text) : 0;
    if (n >= size) n = size - 1;
    if (n) std::memcpy(buffer, text, n);
    buffer[n] = 0;
    if (length) *length = n;
}

} // namespace

void set_end_note(const char* text) {
    store(note, sizeof note, text, &note_length);
}

void set_scratch_file(const char* name) {
    store(scratch, sizeof scratch, name, nullptr);
    has_scratch = name != nullptr;
}

void end_by_signal(int fd) {
    if (has_scratch) _unlink(scratch);
    has_scratch = false;
    if (fd < 0 || note_length == 0) return;
    _write(fd, "\n", 1);
    _write(fd, note, static_cast<unsigned>(note_length));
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
