#pragma once

// What a signal that ends the program (SIGTERM, SIGHUP, SIGQUIT and the faults) still does
// for the user's data, and the stretches it may not cut off. One implementation per system.
namespace platform {

// The text shown once the terminal is given back: where the unsaved work is kept.
// nullptr: nothing to say.
void set_end_note(const char* text);
// A half-made file that such an end deletes (a copy that was still running); nullptr: none.
void set_scratch_file(const char* name);
// Called by the handler of such a signal after the terminal is back: deletes the scratch
// file and writes the note to fd (none when fd < 0). Async-signal-safe.
void end_by_signal(int fd);

// Every signal whose default action ends the program, but SIGKILL, SIGSTOP and SIGXFSZ:
// the asynchronous ones (SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, the real-time
// signals, ...) and the faults (SIGSEGV, SIGFPE, SIGPIPE, ...). Stores up to capacity of
// them in out; returns how many there are.
int ending_signals(int* out, int capacity);
// SIGXFSZ is ignored: a write past the file size limit fails with EFBIG, like a full disk,
// instead of ending the program with the user's work.
void ignore_size_limit_signal();

// The asynchronous ending signals wait while held: a copy over the user's file runs to its
// end.
void hold_end_signals();
void release_end_signals();
bool end_signals_held();

#ifdef _WIN32
// The console's close, log-off and shut-down events, on the thread the console calls them
// on: waits until a held stretch is over, keeps the editor from starting another, gives the
// console back (give_back, unless null), does what end_by_signal does with standard error,
// and ends the process as the system would have.
[[noreturn]] void end_by_console_event(void (*give_back)());
#endif

} // namespace platform
