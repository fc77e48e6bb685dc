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

// SIGTERM, SIGHUP and SIGQUIT wait while held: a copy over the user's file runs to its end.
void hold_end_signals();
void release_end_signals();
bool end_signals_held();

} // namespace platform
