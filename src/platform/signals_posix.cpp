#include <signal.h>
#include <unistd.h>

#include <atomic>

#include "platform/handler_text.h"
#include "platform/signals.h"
#include "platform/write_all.h"

namespace platform {

namespace {

// Written only with the end signals blocked, read only by their handler.
HandlerText<1200> note;
HandlerText<512> scratch;

std::atomic<bool> held{false};
sigset_t mask_before_hold;

// Sent from outside or by a timer; the faults come from the program's own work.
constexpr int asynchronous_signals[] = {
    SIGTERM,   SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
#ifdef SIGIO
    SIGIO,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
constexpr int fault_signals[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE,
                                 SIGILL,  SIGTRAP, SIGSYS, SIGPIPE};

template <typename F> void for_each_asynchronous(F f) {
    for (int sig : asynchronous_signals) f(sig);
#ifdef SIGRTMIN
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) f(sig);
#endif
}

sigset_t end_signals() {
    sigset_t set;
    sigemptyset(&set);
    for_each_asynchronous([&set](int sig) { sigaddset(&set, sig); });
    return set;
}

// Copies text where the handler reads it, with the handler kept out meanwhile: also the
// fault signals, which another process can send and whose handler reads it too.
template <size_t Size> void store(HandlerText<Size>* to, const char* text) {
    sigset_t set = end_signals();
    for (int sig : fault_signals) sigaddset(&set, sig);
    sigset_t old;
    sigprocmask(SIG_BLOCK, &set, &old);
    to->Set(text);
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

} // namespace

void set_end_note(const char* text) {
    store(&note, text);
}

void set_scratch_file(const char* name) {
    store(&scratch, name);
}

void end_by_signal(int fd) {
    if (scratch.present) unlink(scratch.text);
    scratch.present = false;
    if (fd < 0 || note.length == 0) return;
    write_all(fd, "\n", 1);
    write_all(fd, note.text, note.length);
    write_all(fd, "\n", 1);
}

int ending_signals(int* out, int capacity) {
    int n = 0;
    auto add = [&](int sig) {
        if (n < capacity) out[n] = sig;
        ++n;
    };
    for_each_asynchronous(add);
    for (int sig : fault_signals) add(sig);
    return n;
}

void ignore_size_limit_signal() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, nullptr);
}

void hold_end_signals() {
    if (held.exchange(true)) return;
    const sigset_t set = end_signals();
    sigprocmask(SIG_BLOCK, &set, &mask_before_hold);
}

void release_end_signals() {
    if (!held.exchange(false)) return;
    // A signal that came meanwhile is taken here.
    sigprocmask(SIG_SETMASK, &mask_before_hold, nullptr);
}

bool end_signals_held() {
    return held.load();
}

} // namespace platform
