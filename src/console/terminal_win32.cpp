#include <windows.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "console/cp437.h"
#include "console/terminal.h"
#include "console/win32_records.h"
#include "platform/signals.h"

// The Windows console device. The editor draws in a screen buffer of its own, made active
// at the take-over; giving the console back makes the buffer found at start active again,
// untouched, with the info lines written to it before.
namespace {

static_assert(sizeof(CHAR_INFO) == sizeof(win32_records::CharRecord),
              "cell records are the console's own");

// Touched by the control handler's thread too: handles set before it exists, and atomics.
HANDLE found_buffer = INVALID_HANDLE_VALUE; // the console's buffer as found (CONOUT$)
HANDLE input = INVALID_HANDLE_VALUE;        // CONIN$
std::atomic<HANDLE> own_buffer{INVALID_HANDLE_VALUE};
std::atomic<HANDLE> wake_event{nullptr};
DWORD found_input_mode = 0;
std::atomic<bool> taken{false};
// The mouse's records are taken unless switched off; the left button's last state.
bool mouse_wanted = true;
bool mouse_left_down = false;

struct Device {
    bool opened = false;
    bool hooks = false;
    int cols = 80;
    int rows = 25;
    std::vector<Cell> last; // the frame the buffer shows
    int last_cols = 0;
    int last_rows = 0;
    bool valid = false;
    bool window_changed = false; // by the user, since the editor last asked
    int cursor_row = -1;
    int cursor_col = -1;
    int cursor_size = -1;
    // The records of every transfer: grows to exactly what a transfer needs, never shrinks.
    CHAR_INFO* scratch = nullptr;
    size_t scratch_bytes = 0;
    std::deque<KeyEvent> pending; // the repeats of a record beyond what a read could take
};

Device& device() {
    // Never destroyed: the exit hook may run after static destructors would have.
    static Device* d = new Device;
    return *d;
}

HANDLE open_console(const wchar_t* name) {
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
}

bool open_console() {
    Device& d = device();
    if (!d.opened) {
        d.opened = true;
        found_buffer = open_console(L"CONOUT$");
        input = open_console(L"CONIN$");
    }
    return found_buffer != INVALID_HANDLE_VALUE && input != INVALID_HANDLE_VALUE;
}

// The console goes back as it was found. Console calls only, so it is safe from the control
// handler's thread and from a crash.
void restore_now() {
    // With the extended flags, QuickEdit and insert mode go back as found too.
    SetConsoleMode(input, found_input_mode | ENABLE_EXTENDED_FLAGS);
    SetConsoleActiveScreenBuffer(found_buffer);
    // A console that mirrors its buffer to a terminal repaints on this; elsewhere it changes
    // nothing.
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(found_buffer, &info))
        SetConsoleCursorPosition(found_buffer, info.dwCursorPosition);
}

void window_of(HANDLE buffer, int* cols, int* rows) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(buffer, &info)) return;
    *cols = info.srWindow.Right - info.srWindow.Left + 1;
    *rows = info.srWindow.Bottom - info.srWindow.Top + 1;
}

// Closing the window, log-off and shut-down end the process, as an ending signal does on
// POSIX: a held rewrite or rename runs to its end first (the system waits some seconds), the
// console is given back, a half-made work file goes and a kept one is named. Ctrl+C and
// Ctrl+Break are the editor's own.
BOOL WINAPI on_ending_event(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return FALSE;
    platform::end_by_console_event([] {
        if (taken.exchange(false)) restore_now();
    });
}

LONG WINAPI on_crash(EXCEPTION_POINTERS*) {
    if (taken.exchange(false)) restore_now();
    return EXCEPTION_CONTINUE_SEARCH;
}

void on_abort(int) {
    if (taken.exchange(false)) restore_now();
}

void at_exit() {
    term::give_back();
}

void install_hooks() {
    Device& d = device();
    if (d.hooks) return;
    d.hooks = true;
    SetConsoleCtrlHandler(on_ending_event, TRUE);
    SetUnhandledExceptionFilter(on_crash);
    std::signal(SIGABRT, on_abort);
    std::atexit(at_exit);
}

HANDLE make_wake_event() {
    HANDLE e = wake_event.load();
    if (!e) {
        e = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        wake_event.store(e);
    }
    return e;
}

bool grow_scratch(size_t cells) {
    Device& d = device();
    const size_t bytes = cells * sizeof(CHAR_INFO);
    if (d.scratch_bytes >= bytes) return true;
    std::free(d.scratch);
    d.scratch_bytes = 0;
    d.scratch = static_cast<CHAR_INFO*>(std::malloc(bytes));
    if (!d.scratch) return false;
    d.scratch_bytes = bytes;
    return true;
}

void note_size_change() {
    Device& d = device();
    window_of(own_buffer.load(), &d.cols, &d.rows);
    d.valid = false;
}

// The user gave the console window another size: the buffer is fitted to it (no scroll
// bars, nothing drawn out of sight), and the editor is told once.
void note_window_resized() {
    Device& d = device();
    HANDLE buffer = own_buffer.load();
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(buffer, &info)) return;
    const SHORT width = static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1);
    const SHORT height = static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1);
    // The echo of the device's own sizing changes nothing.
    if (width == d.cols && height == d.rows) return;
    if (info.dwSize.X != width || info.dwSize.Y != height) {
        SMALL_RECT window{0, 0, static_cast<SHORT>(width - 1), static_cast<SHORT>(height - 1)};
        SetConsoleWindowInfo(buffer, TRUE, &window);
        SetConsoleScreenBufferSize(buffer, COORD{width, height});
    }
    note_size_change();
    d.window_changed = true;
}

// The rectangle of cells that differ from the last frame; false when none do.
bool changed_rectangle(const term::Frame& f, SMALL_RECT* r) {
    Device& d = device();
    if (!d.valid || d.last_cols != f.cols || d.last_rows != f.rows) {
        *r = SMALL_RECT{0, 0, static_cast<SHORT>(f.cols - 1), static_cast<SHORT>(f.rows - 1)};
        return f.cols > 0 && f.rows > 0;
    }
    int top = f.rows, bottom = -1, left = f.cols, right = -1;
    for (int y = 0; y < f.rows; ++y) {
        const Cell* now = f.cells + static_cast<size_t>(y) * static_cast<size_t>(f.cols);
        const Cell* was = d.last.data() + static_cast<size_t>(y) * static_cast<size_t>(f.cols);
        for (int x = 0; x < f.cols; ++x) {
            if (now[x].ch == was[x].ch && now[x].attr == was[x].attr) continue;
            if (y < top) top = y;
            bottom = y;
            if (x < left) left = x;
            if (x > right) right = x;
        }
    }
    if (bottom < 0) return false;
    *r = SMALL_RECT{static_cast<SHORT>(left), static_cast<SHORT>(top), static_cast<SHORT>(right),
                    static_cast<SHORT>(bottom)};
    return true;
}

void write_rectangle(const term::Frame& f, const SMALL_RECT& r) {
    const int width = r.Right - r.Left + 1;
    const int height = r.Bottom - r.Top + 1;
    if (!grow_scratch(static_cast<size_t>(width) * static_cast<size_t>(height))) return;
    CHAR_INFO* out = device().scratch;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Cell cell = f.cells[static_cast<size_t>(r.Top + y) * static_cast<size_t>(f.cols) +
                                      static_cast<size_t>(r.Left + x)];
            const win32_records::CharRecord record = win32_records::char_record(cell);
            CHAR_INFO& info =
                out[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
            info.Char.UnicodeChar = static_cast<WCHAR>(record.ch);
            info.Attributes = record.attributes;
        }
    SMALL_RECT region = r;
    WriteConsoleOutputW(own_buffer.load(), out,
                        COORD{static_cast<SHORT>(width), static_cast<SHORT>(height)}, COORD{0, 0},
                        &region);
}

void show_cursor(const term::Frame& f) {
    Device& d = device();
    HANDLE buffer = own_buffer.load();
    if (f.cursor_size != d.cursor_size || !d.valid) {
        CONSOLE_CURSOR_INFO info;
        info.bVisible = f.cursor_size > 0;
        const int size = f.cursor_size <= 0 ? 100 : f.cursor_size > 100 ? 100 : f.cursor_size;
        info.dwSize = static_cast<DWORD>(size);
        SetConsoleCursorInfo(buffer, &info);
        d.cursor_size = f.cursor_size;
    }
    if (f.cursor_row != d.cursor_row || f.cursor_col != d.cursor_col || !d.valid) {
        SetConsoleCursorPosition(
            buffer, COORD{static_cast<SHORT>(f.cursor_col), static_cast<SHORT>(f.cursor_row)});
        d.cursor_row = f.cursor_row;
        d.cursor_col = f.cursor_col;
    }
}

// Takes what the console has queued without waiting: key records into the pending events,
// size changes into a repaint.
void drain_input(int room) {
    Device& d = device();
    DWORD count = 0;
    if (!GetNumberOfConsoleInputEvents(input, &count) || count == 0) return;
    INPUT_RECORD records[64];
    DWORD want = count < 64 ? count : 64;
    if (room > 0 && want > static_cast<DWORD>(room)) want = static_cast<DWORD>(room);
    DWORD got = 0;
    if (!ReadConsoleInputW(input, records, want, &got)) return;
    for (DWORD i = 0; i < got; ++i) {
        if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) {
            note_window_resized();
            continue;
        }
        if (records[i].EventType == MOUSE_EVENT) {
            const MOUSE_EVENT_RECORD& m = records[i].Event.MouseEvent;
            const win32_records::MouseRecord record{static_cast<uint16_t>(m.dwMousePosition.X),
                                                    static_cast<uint16_t>(m.dwMousePosition.Y),
                                                    m.dwButtonState, m.dwEventFlags,
                                                    m.dwControlKeyState};
            KeyEvent event;
            if (mouse_wanted && win32_records::mouse_event(record, &mouse_left_down, &event))
                d.pending.push_back(event);
            continue;
        }
        if (records[i].EventType != KEY_EVENT) continue;
        const KEY_EVENT_RECORD& k = records[i].Event.KeyEvent;
        const win32_records::KeyRecord record{k.bKeyDown != 0,     k.wRepeatCount,
                                              k.wVirtualKeyCode,   k.wVirtualScanCode,
                                              k.uChar.UnicodeChar, k.dwControlKeyState};
        KeyEvent event;
        if (!win32_records::key_event(record, &event)) continue;
        for (int n = record.repeat > 0 ? record.repeat : 1; n > 0; --n) d.pending.push_back(event);
    }
}

} // namespace

namespace term {

void use_mouse(bool on) {
    mouse_wanted = on;
}

// The console's key records say which keys Alt was held with.
void type_eight_bit(bool) {}

const char* refusal() {
    // A Windows console always places the cursor.
    return nullptr;
}

bool take_over() {
    if (taken.load()) return true;
    if (!open_console()) return false;
    Device& d = device();
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(found_buffer, &info)) return false;
    if (!GetConsoleMode(input, &found_input_mode)) return false;
    HANDLE buffer = own_buffer.load();
    if (buffer == INVALID_HANDLE_VALUE) {
        buffer = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                           CONSOLE_TEXTMODE_BUFFER, nullptr);
        if (buffer == INVALID_HANDLE_VALUE) return false;
        own_buffer.store(buffer);
    }
    // The size of the window as found, without the scroll-back behind it.
    int cols = 80, rows = 25;
    window_of(found_buffer, &cols, &rows);
    SetConsoleScreenBufferSize(buffer, COORD{static_cast<SHORT>(cols), static_cast<SHORT>(rows)});
    SMALL_RECT window{0, 0, static_cast<SHORT>(cols - 1), static_cast<SHORT>(rows - 1)};
    SetConsoleWindowInfo(buffer, TRUE, &window);
    install_hooks();
    make_wake_event();
    // Marked first, so that an ending event from here on gives the console back.
    taken.store(true);
    if (!SetConsoleActiveScreenBuffer(buffer)) {
        taken.store(false);
        return false;
    }
    // Key records, the mouse's records and size changes; the console still turns Ctrl+C into
    // its event. QuickEdit off (a click would start a selection that freezes the output and
    // swallows the key that ends it), insert mode off.
    SetConsoleMode(input, ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS |
                              (mouse_wanted ? ENABLE_MOUSE_INPUT : 0));
    note_size_change();
    d.cursor_size = -1;
    return true;
}

void give_back() {
    if (taken.exchange(false)) restore_now();
    device().valid = false;
}

// No job control: Ctrl+Z is the character it types.
bool suspend() {
    return false;
}

void window_size(int* cols, int* rows) {
    Device& d = device();
    if (taken.load()) {
        window_of(own_buffer.load(), &d.cols, &d.rows);
    } else if (open_console()) {
        window_of(found_buffer, &d.cols, &d.rows);
    }
    *cols = d.cols;
    *rows = d.rows;
}

void request_size(int cols, int rows) {
    if (!taken.load() || cols <= 0 || rows <= 0) return;
    HANDLE buffer = own_buffer.load();
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(buffer, &info)) return;
    // The window must always fit the buffer: grow the buffer first, then size the window
    // (as far as the screen allows), then trim the buffer to the size asked for.
    const COORD larger{static_cast<SHORT>(cols > info.dwSize.X ? cols : info.dwSize.X),
                       static_cast<SHORT>(rows > info.dwSize.Y ? rows : info.dwSize.Y)};
    SetConsoleScreenBufferSize(buffer, larger);
    const COORD largest = GetLargestConsoleWindowSize(buffer);
    const int width = largest.X > 0 && largest.X < cols ? largest.X : cols;
    const int height = largest.Y > 0 && largest.Y < rows ? largest.Y : rows;
    SMALL_RECT window{0, 0, static_cast<SHORT>(width - 1), static_cast<SHORT>(height - 1)};
    SetConsoleWindowInfo(buffer, TRUE, &window);
    SetConsoleScreenBufferSize(buffer, COORD{static_cast<SHORT>(cols), static_cast<SHORT>(rows)});
    note_size_change();
}

void present(const Frame& frame) {
    if (!taken.load()) return;
    Device& d = device();
    SMALL_RECT r;
    if (changed_rectangle(frame, &r)) write_rectangle(frame, r);
    show_cursor(frame);
    const size_t n = static_cast<size_t>(frame.cols) * static_cast<size_t>(frame.rows);
    d.last.assign(frame.cells, frame.cells + n);
    d.last_cols = frame.cols;
    d.last_rows = frame.rows;
    d.valid = true;
}

bool window_changed() {
    Device& d = device();
    if (taken.load()) drain_input(0);
    const bool changed = d.window_changed;
    d.window_changed = false;
    return changed && taken.load();
}

bool wants_frame() {
    if (taken.load()) drain_input(0);
    return taken.load() && !device().valid;
}

int read_events(KeyEvent* out, int max) {
    Device& d = device();
    if (taken.load() && d.pending.empty()) drain_input(max);
    int n = 0;
    while (n < max && !d.pending.empty()) {
        out[n++] = d.pending.front();
        d.pending.pop_front();
    }
    return n;
}

void wait_input(int timeout_ms) {
    Device& d = device();
    if (!d.pending.empty()) return;
    HANDLE handles[2];
    DWORD n = 0;
    if (taken.load()) handles[n++] = input;
    if (HANDLE e = make_wake_event()) handles[n++] = e;
    const DWORD wait = timeout_ms < 0 ? INFINITE : static_cast<DWORD>(timeout_ms);
    if (n == 0) {
        if (timeout_ms >= 0) Sleep(wait);
        return;
    }
    WaitForMultipleObjects(n, handles, FALSE, wait);
}

void wake() {
    if (HANDLE e = wake_event.load()) SetEvent(e);
}

void write_text(const char* text, size_t length) {
    if (!open_console() || length == 0) return;
    std::vector<wchar_t> wide(length);
    for (size_t i = 0; i < length; ++i) {
        const uint8_t ch = static_cast<uint8_t>(text[i]);
        wide[i] = ch == '\r' || ch == '\n' ? static_cast<wchar_t>(ch)
                                           : static_cast<wchar_t>(cp437::code_point(ch));
    }
    DWORD written = 0;
    WriteConsoleW(found_buffer, wide.data(), static_cast<DWORD>(length), &written, nullptr);
}

// CF_UNICODETEXT, with the line ends Windows programs expect; a byte that is not printable
// ASCII is its code page 437 character, as the page shows it.
ClipboardResult set_clipboard(const char* text, size_t length) {
    std::vector<wchar_t> wide;
    wide.reserve(length + 1);
    for (size_t i = 0; i < length; ++i) {
        const uint8_t ch = static_cast<uint8_t>(text[i]);
        if (ch == '\n') wide.push_back(L'\r');
        wide.push_back(ch == '\n' || ch == '\r' || ch == '\t' || (ch >= 0x20 && ch < 0x7F)
                           ? static_cast<wchar_t>(ch)
                           : static_cast<wchar_t>(cp437::code_point(ch)));
    }
    wide.push_back(L'\0');
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, wide.size() * sizeof(wchar_t));
    if (!memory) return ClipboardResult::failed;
    void* locked = GlobalLock(memory);
    if (!locked) {
        GlobalFree(memory);
        return ClipboardResult::failed;
    }
    std::memcpy(locked, wide.data(), wide.size() * sizeof(wchar_t));
    GlobalUnlock(memory);
    if (!OpenClipboard(nullptr)) {
        GlobalFree(memory);
        return ClipboardResult::failed;
    }
    EmptyClipboard();
    // The clipboard owns the memory once it took it.
    const bool set = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    CloseClipboard();
    if (!set) GlobalFree(memory);
    return set ? ClipboardResult::sent : ClipboardResult::failed;
}

} // namespace term
