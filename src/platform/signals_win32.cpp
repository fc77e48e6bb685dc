#include <windows.h>

#include <io.h>

#include <atomic>
#include <string>

#include "platform/handler_text.h"
#include "platform/signals.h"
#include "platform/wide_win32.h"

// The console's close, log-off and shut-down events end the program through the console
// device, on a thread of their own while the editor's thread runs on; what they may still
// do for the user's data is kept here, as on POSIX.
namespace platform {

namespace {

HandlerText<1200> note;
HandlerText<512> scratch;
std::atomic<bool> held{false};

// Taken by the editor's thread for a held stretch and for each change of the texts above,
// by the ending event for good: what it reads is whole, and nothing is held after it.
struct Gate {
    CRITICAL_SECTION section;
    Gate() { InitializeCriticalSection(&section); }
    void Enter() { EnterCriticalSection(&section); }
    void Leave() { LeaveCriticalSection(&section); }
};
Gate& gate() {
    // Never destroyed: an ending event may come while static destructors run.
    static Gate* g = new Gate;
    return *g;
}

template <size_t Size> void store(HandlerText<Size>* to, const char* text) {
    gate().Enter();
    to->Set(text);
    gate().Leave();
}

// A console is written in UTF-16, as the note's name may hold any character; anything else
// takes the UTF-8 bytes.
void write_text(int fd, const char* text, size_t length) {
    HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    DWORD mode = 0;
    if (h == INVALID_HANDLE_VALUE) return;
    if (GetConsoleMode(h, &mode)) {
        const std::wstring wide = widened(std::string(text, length).c_str());
        DWORD written = 0;
        WriteConsoleW(h, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    _write(fd, text, static_cast<unsigned>(length));
}

} // namespace

void set_end_note(const char* text) {
    store(&note, text);
}

void set_scratch_file(const char* name) {
    store(&scratch, name);
}

void end_by_signal(int fd) {
    // The editor's thread may still have the half-made file open: it goes once the process
    // has ended (work files are opened for deletion by others).
    if (scratch.present) DeleteFileW(system_path(scratch.text).c_str());
    scratch.present = false;
    if (fd < 0 || note.length == 0) return;
    write_text(fd, "\n", 1);
    write_text(fd, note.text, note.length);
    write_text(fd, "\n", 1);
}

int ending_signals(int*, int) {
    return 0;
}

void ignore_size_limit_signal() {}

void hold_end_signals() {
    if (held.exchange(true)) return;
    gate().Enter();
}

void release_end_signals() {
    if (!held.exchange(false)) return;
    gate().Leave();
}

bool end_signals_held() {
    return held.load();
}

[[noreturn]] void end_by_console_event(void (*give_back)()) {
    // Never left: the editor's thread stops at its next hold or change of the texts.
    gate().Enter();
    if (give_back) give_back();
    end_by_signal(2);
    TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
    for (;;) Sleep(INFINITE);
}

} // namespace platform
