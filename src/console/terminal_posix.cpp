#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/cp437.h"
#include "console/osc52.h"
#include "console/posix_keys.h"
#include "console/renderer.h"
#include "console/terminal.h"
#include "console/terminal_modes.h"
#include "console/terminfo.h"
#include "platform/signals.h"
#include "platform/write_all.h"
#include "util/shown_text.h"

namespace {

// What a signal handler may touch: plain values set before the handlers exist, and atomics.
int tty_fd = -1;
int wake_read = -1;
int wake_write = -1;
termios saved_modes;
termios raw_modes;
std::atomic<bool> taken{false};
std::atomic<bool> stop_requested{false};
std::atomic<bool> continued{false};
std::atomic<bool> resized{false};
bool layout_stale = false; // main thread only
// The bytes that give the terminal back, in two slots: one is rewritten while the signal
// handlers may read the other.
struct RestoreText {
    char text[192];
    size_t length;
};
RestoreText restore_slots[2];
std::atomic<int> restore_slot{0};

struct Device {
    bool open_tried = false;
    bool handlers = false;
    bool exit_hook = false;
    bool utf8 = false;
    bool truecolor = false;
    bool caps_read = false;
    term_modes::Capabilities caps;
    term_modes::Modes modes;
    bool sync_output = false;
    bool answers_pending = false; // the take-over queries are not all answered yet
    bool giving_back = false;
    bool taken_before = false;
    int cols = 80;
    int rows = 25;
    render::State state;
    std::string out;
    posix_keys::Decoder decoder;
    timespec last_input{};
};

Device& device() {
    // Never destroyed: the exit hook may run after static destructors would have.
    static Device* d = new Device;
    return *d;
}

bool env_is(const char* name, const char* a, const char* b) {
    const char* value = std::getenv(name);
    return value && (std::strcmp(value, a) == 0 || (b && std::strcmp(value, b) == 0));
}

int open_tty() {
    Device& d = device();
    if (!d.open_tried) {
        d.open_tried = true;
        tty_fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    return tty_fd;
}

// Writes everything; false when the terminal is gone.
bool write_all(const char* data, size_t length) {
    return platform::write_all(tty_fd, data, length);
}

void restore_now() {
    const RestoreText& r = restore_slots[restore_slot.load()];
    ssize_t ignored = write(tty_fd, r.text, r.length);
    (void)ignored;
    tcsetattr(tty_fd, TCSANOW, &saved_modes);
}

void make_wake_pipe() {
    if (wake_read >= 0) return;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        wake_write = fds[1];
        wake_read = fds[0];
    }
}

void wake_up() {
    if (wake_write < 0) return;
    int saved_errno = errno;
    ssize_t ignored = write(wake_write, "", 1);
    (void)ignored;
    errno = saved_errno;
}

void set_handler(int sig, void (*handler)(int), int flags) {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = handler;
    sa.sa_flags = flags;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
}

// A signal that ends the process: the terminal is given back here, at once, with
// async-signal-safe calls only, so a program busy far from any key wait still leaves
// the shell usable; then the default action runs.
void on_fatal_signal(int sig) {
    int saved_errno = errno;
    if (taken.exchange(false)) restore_now();
    platform::end_by_signal(tty_fd >= 0 ? tty_fd : STDERR_FILENO);
    set_handler(sig, SIG_DFL, 0);
    raise(sig);
    errno = saved_errno;
}

// SIGTTIN and SIGTTOU that the kernel sends: the program touched the terminal from the
// background. Those stop it at once, as by default, since giving the terminal back would
// touch it again; sent by someone else they are a suspend like SIGTSTP.
bool sent_by_kernel(const siginfo_t* info) {
#ifdef SI_KERNEL
    return info && info->si_code == SI_KERNEL;
#else
    return !info || (info->si_code != SI_USER && info->si_code != SI_QUEUE);
#endif
}

void on_stop_signal(int sig, siginfo_t* info, void*) {
    if (taken.load() && (sig == SIGTSTP || !sent_by_kernel(info))) {
        stop_requested.store(true);
        wake_up();
        return;
    }
    int saved_errno = errno;
    set_handler(sig, SIG_DFL, 0);
    raise(sig);
    errno = saved_errno;
}

// Which of SIGTTIN and SIGTTOU the program handles: not one its caller ignores.
bool stop_handled[NSIG];

void set_stop_handlers() {
    for (int sig : {SIGTSTP, SIGTTIN, SIGTTOU}) {
        if (!stop_handled[sig]) continue;
        struct sigaction sa;
        std::memset(&sa, 0, sizeof sa);
        sa.sa_sigaction = on_stop_signal;
        sa.sa_flags = SA_RESTART | SA_SIGINFO;
        sigemptyset(&sa.sa_mask);
        sigaction(sig, &sa, nullptr);
    }
}

void on_continue_signal(int) {
    set_stop_handlers();
    continued.store(true);
    wake_up();
}

void on_resize_signal(int) {
    resized.store(true);
    wake_up();
}

// Every signal whose default ends the program gives the terminal back first.
sigset_t ending_set() {
    int signals[128];
    const int n = platform::ending_signals(signals, 128);
    sigset_t set;
    sigemptyset(&set);
    for (int i = 0; i < n && i < 128; ++i) sigaddset(&set, signals[i]);
    return set;
}

void install_handlers() {
    const sigset_t ending = ending_set();
    for (int sig = 1; sig < NSIG; ++sig) {
        if (sigismember(&ending, sig) != 1) continue;
        struct sigaction old;
        // A signal the caller chose to ignore (nohup) or handles itself is left alone.
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_DFL)
            set_handler(sig, on_fatal_signal, 0);
    }
    stop_handled[SIGTSTP] = true;
    for (int sig : {SIGTTIN, SIGTTOU}) {
        struct sigaction old;
        stop_handled[sig] = sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_DFL;
    }
    set_stop_handlers();
    set_handler(SIGCONT, on_continue_signal, SA_RESTART);
    set_handler(SIGWINCH, on_resize_signal, SA_RESTART);
}

// Called before the modes it undoes are set, so a signal in between undoes them all.
void publish_restore() {
    std::string text = device().modes.give_back();
    int next = 1 - restore_slot.load();
    RestoreText& r = restore_slots[next];
    r.length = text.size() < sizeof r.text ? text.size() : sizeof r.text;
    std::memcpy(r.text, text.data(), r.length);
    restore_slot.store(next);
}

void read_size() {
    Device& d = device();
    winsize ws;
    if (tty_fd >= 0 && ioctl(tty_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        d.cols = ws.ws_col;
        d.rows = ws.ws_row;
    }
}

long elapsed_ms(const timespec& since) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - since.tv_sec) * 1000L + (now.tv_nsec - since.tv_nsec) / 1000000L;
}

void note_replies() {
    Device& d = device();
    if (taken.load() && !d.giving_back) {
        std::string text = d.modes.answers(d.decoder);
        if (!text.empty()) {
            publish_restore();
            write_all(text.data(), text.size());
        }
    }
    d.sync_output = d.modes.sync_output();
    if (d.decoder.attributes_seen()) d.answers_pending = false;
}

// Reads what the terminal has sent, without waiting; false when it is gone.
bool read_input() {
    Device& d = device();
    uint8_t buffer[512];
    bool any = false;
    for (int rounds = 0; rounds < 16; ++rounds) {
        ssize_t n = read(tty_fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return false;
        if (n <= 0) break;
        d.decoder.feed(buffer, static_cast<size_t>(n));
        any = true;
        if (static_cast<size_t>(n) < sizeof buffer) break;
    }
    if (any)
        clock_gettime(CLOCK_MONOTONIC, &d.last_input);
    else if (d.decoder.pending() && elapsed_ms(d.last_input) >= posix_keys::escape_time_ms)
        d.decoder.finish();
    note_replies();
    return true;
}

// Answers still on their way would be typed into the shell after the give-back; every
// terminal answers the device attributes query last, so wait briefly for that one.
void drain_answers() {
    Device& d = device();
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    while (d.answers_pending) {
        long left = 100 - elapsed_ms(start);
        if (left <= 0) break;
        pollfd p{tty_fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0) break;
        if (!read_input()) break;
    }
    d.decoder.clear();
}

// Set when the terminal went away while a save could not be stopped; it ends after it.
bool lost_while_held = false;

void terminal_lost() {
    term::give_back();
    if (platform::end_signals_held()) {
        lost_while_held = true;
        return;
    }
    platform::end_by_signal(-1);
    // Nothing can be typed any more; end as a hang-up ends a program.
    set_handler(SIGHUP, SIG_DFL, 0);
    raise(SIGHUP);
    _exit(129);
}

// The Linux console sends no modifiers with most keys, but tells which are held.
uint32_t console_modifiers() {
#ifdef TIOCLINUX
    char arg = 6; // the shift state
    if (ioctl(tty_fd, TIOCLINUX, &arg) != 0) return 0;
    uint32_t c = 0;
    if (arg & 0x01) c |= control_flag::shift;
    if (arg & 0x04) c |= control_flag::left_ctrl;
    if (arg & 0x08) c |= control_flag::left_alt;
    return c;
#else
    return 0;
#endif
}

// With modifyOtherKeys or the kitty protocol the interrupt key (Ctrl+C) comes as a
// sequence, not as the byte the terminal driver turns into SIGINT: it is raised here, as
// the driver would. Returns how many events are left.
int interrupts_raised(KeyEvent* events, int n) {
    const cc_t intr = raw_modes.c_cc[VINTR];
    if (!(raw_modes.c_lflag & ISIG) || intr == _POSIX_VDISABLE) return n;
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        const KeyEvent& e = events[i];
        bool alt = (e.control & (control_flag::left_alt | control_flag::right_alt)) != 0;
        if (e.down && e.ch == intr && !alt)
            raise(SIGINT);
        else
            events[kept++] = e;
    }
    return kept;
}

void at_exit() {
    term::give_back();
}

bool mouse_wanted = true;
bool eight_bit_typed = false;

void read_capabilities() {
    Device& d = device();
    if (d.caps_read) return;
    d.caps_read = true;
    d.caps = read_terminfo(std::getenv("TERM"), tty_fd);
}

void handle_signals() {
    Device& d = device();
    if (lost_while_held && !platform::end_signals_held()) terminal_lost();
    if (stop_requested.exchange(false) && taken.load()) {
        term::give_back();
        raise(SIGSTOP);
        continued.store(false);
        term::take_over();
    }
    if (continued.exchange(false) && taken.load()) {
        // Stopped by someone else: the shell may have changed the modes meanwhile.
        tcsetattr(tty_fd, TCSANOW, &raw_modes);
        d.state.forget();
    }
    if (resized.exchange(false)) {
        int cols = d.cols, rows = d.rows;
        read_size();
        if (taken.load() && (cols != d.cols || rows != d.rows)) layout_stale = true;
        d.state.forget();
    }
}

} // namespace

namespace term {

const char* refusal() {
    if (open_tty() < 0) return nullptr;
    read_capabilities();
    if (device().caps.cursor_addressing) return nullptr;
    static char text[160];
    const char* name = std::getenv("TERM");
    std::snprintf(text, sizeof text,
                  "The terminal (TERM=%.60s) cannot place the cursor; Nibla/32 needs one that can",
                  name ? name : "");
    return text;
}

void use_mouse(bool on) {
    mouse_wanted = on;
}

void type_eight_bit(bool on) {
    eight_bit_typed = on;
    device().decoder.set_eight_bit_meta(!on);
}

bool take_over() {
    if (taken.load()) return true;
    if (open_tty() < 0) return false;
    Device& d = device();
    if (tcgetattr(tty_fd, &saved_modes) != 0) return false;
    make_wake_pipe();
    read_capabilities();
    if (!d.caps.cursor_addressing) return false;
    d.utf8 = locale_wants_utf8();
    d.truecolor = env_is("COLORTERM", "truecolor", "24bit");
    d.decoder.set_utf8(d.utf8);
    // Where the character pane types no character above 0x7F, those are Alt keys.
    d.decoder.set_eight_bit_meta(!eight_bit_typed);
    d.decoder.set_bare_function_keys(!d.caps.st);
    d.decoder.set_rxvt_function_keys(d.caps.rxvt);
    d.caps.mouse = mouse_wanted && !d.caps.linux_console;
    std::string enter_text = d.modes.take_over(d.caps);
    d.sync_output = false;
    publish_restore();

    raw_modes = saved_modes;
    raw_modes.c_iflag &=
        ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw_modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw_modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
    // Ctrl+C stays the interrupt; without NOFLSH it would also throw away frame bytes.
    raw_modes.c_lflag |= ISIG | NOFLSH;
    raw_modes.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw_modes.c_cflag |= CS8;
    raw_modes.c_cc[VMIN] = 0;
    raw_modes.c_cc[VTIME] = 0;
    raw_modes.c_cc[VQUIT] = _POSIX_VDISABLE;
    raw_modes.c_cc[VSUSP] = _POSIX_VDISABLE;
#ifdef VDSUSP
    raw_modes.c_cc[VDSUSP] = _POSIX_VDISABLE;
#endif
#ifdef VLNEXT
    raw_modes.c_cc[VLNEXT] = _POSIX_VDISABLE;
#endif
#ifdef VDISCARD
    raw_modes.c_cc[VDISCARD] = _POSIX_VDISABLE;
#endif
#ifdef VSTATUS
    raw_modes.c_cc[VSTATUS] = _POSIX_VDISABLE;
#endif
    if (!d.handlers) {
        install_handlers();
        d.handlers = true;
    }
    // Marked first, so that a signal from here on puts the saved modes back.
    taken.store(true);
    // Resumed in the background, the call stops the process until it is in front again.
    int set;
    while ((set = tcsetattr(tty_fd, TCSANOW, &raw_modes)) != 0 && errno == EINTR) {
    }
    if (set != 0) {
        taken.store(false);
        return false;
    }
    if (!d.exit_hook) {
        std::atexit(at_exit);
        d.exit_hook = true;
    }
    // A window resized while the terminal was given back (a stop) is laid out anew too.
    int cols = d.cols, rows = d.rows;
    read_size();
    if (d.taken_before && (cols != d.cols || rows != d.rows)) layout_stale = true;
    d.taken_before = true;
    d.state.forget();
    d.answers_pending = true;
    write_all(enter_text.data(), enter_text.size());
    return true;
}

void give_back() {
    if (!taken.load()) return;
    Device& d = device();
    d.giving_back = true;
    drain_answers();
    d.giving_back = false;
    // A fatal signal between the two halves of the restore would leave it half done.
    sigset_t fatal = ending_set(), old;
    sigprocmask(SIG_BLOCK, &fatal, &old);
    if (taken.exchange(false)) restore_now();
    sigprocmask(SIG_SETMASK, &old, nullptr);
    d.state.forget();
}

bool suspend() {
    if (!taken.load()) return false;
    give_back();
    // The default action, so the shell sees the stop its suspend key makes; in a process
    // group nobody can continue (orphaned) the system does not stop it, and it goes on.
    struct sigaction stop {
    }, handler{};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGTSTP, &stop, &handler);
    raise(SIGTSTP);
    sigaction(SIGTSTP, &handler, nullptr);
    continued.store(false);
    take_over();
    return true;
}

void window_size(int* cols, int* rows) {
    Device& d = device();
    if (open_tty() >= 0) read_size();
    *cols = d.cols;
    *rows = d.rows;
}

void request_size(int cols, int rows) {
    Device& d = device();
    if (!taken.load() || (cols == d.cols && rows == d.rows)) return;
    std::string text = "\x1b[8;" + std::to_string(rows) + ";" + std::to_string(cols) + "t";
    write_all(text.data(), text.size());
}

void present(const Frame& frame) {
    handle_signals();
    if (!taken.load()) return;
    Device& d = device();
    render::Caps caps;
    caps.utf8 = d.utf8;
    caps.truecolor = d.truecolor;
    caps.sync_output = d.sync_output;
    caps.cursor_shape = !d.caps.linux_console;
    caps.colours = d.caps.colours;
    caps.scroll = d.caps.scroll_region;
    caps.term_cols = d.cols;
    caps.term_rows = d.rows;
    d.out.clear();
    render::frame(d.state, frame, caps, d.out);
    if (!d.out.empty() && !write_all(d.out.data(), d.out.size())) terminal_lost();
}

bool window_changed() {
    handle_signals();
    bool changed = layout_stale;
    layout_stale = false;
    return changed;
}

bool wants_frame() {
    handle_signals();
    return taken.load() && !device().state.valid;
}

int read_events(KeyEvent* out, int max) {
    handle_signals();
    Device& d = device();
    // What the caller has no room for stays with the terminal until the next read.
    if (taken.load() && d.decoder.queued() < static_cast<size_t>(max) && !read_input())
        terminal_lost();
    int n = interrupts_raised(out, d.decoder.take(out, max));
    if (d.caps.linux_console && n > 0) {
        uint32_t held = console_modifiers();
        for (int i = 0; i < n; ++i) out[i].control |= held;
    }
    return n;
}

void wait_input(int timeout_ms) {
    handle_signals();
    Device& d = device();
    if (d.decoder.queued() > 0) return;
    make_wake_pipe();
    if (taken.load() && d.decoder.pending()) {
        long left = posix_keys::escape_time_ms - elapsed_ms(d.last_input);
        if (left < 0) left = 0;
        if (timeout_ms < 0 || left < timeout_ms) timeout_ms = static_cast<int>(left);
    }
    pollfd fds[2];
    nfds_t n = 0;
    if (taken.load()) fds[n++] = pollfd{tty_fd, POLLIN, 0};
    if (wake_read >= 0) fds[n++] = pollfd{wake_read, POLLIN, 0};
    if (n == 0) {
        if (timeout_ms >= 0) usleep(static_cast<useconds_t>(timeout_ms) * 1000);
        return;
    }
    if (poll(fds, n, timeout_ms) <= 0) return;
    for (nfds_t i = 0; i < n; ++i) {
        if (fds[i].fd == wake_read && (fds[i].revents & POLLIN)) {
            char sink[64];
            while (read(wake_read, sink, sizeof sink) > 0) {
            }
        }
        if (fds[i].fd == tty_fd && (fds[i].revents & (POLLHUP | POLLERR | POLLNVAL)))
            terminal_lost();
    }
}

void wake() {
    wake_up();
}

void write_text(const char* text, size_t length) {
    if (open_tty() < 0) return;
    bool utf8 = locale_wants_utf8();
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        uint8_t ch = static_cast<uint8_t>(text[i]);
        if (ch == '\r' || ch == '\n' || (ch >= 0x20 && ch < 0x7F))
            out += static_cast<char>(ch);
        else if (utf8)
            out += cp437::utf8(ch);
        else
            out += cp437::ascii(ch);
    }
    write_all(out.data(), out.size());
}

ClipboardResult set_clipboard(const char* text, size_t length) {
    Device& d = device();
    if (open_tty() < 0) return ClipboardResult::failed;
    read_capabilities();
    if (osc52::known_unsupported(std::getenv("TERM"), d.caps.set_selection))
        return ClipboardResult::unsupported;
    const std::string out = osc52::sequence({text, length}, d.caps.multiplexer);
    return write_all(out.data(), out.size()) ? ClipboardResult::sent : ClipboardResult::failed;
}

} // namespace term
