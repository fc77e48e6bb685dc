#pragma once

#include <cstdint>
#include <cstdio>

// Processes, the interrupt key and the program's own path; one implementation per system.
namespace platform {

// A printout on its way to the printer ("lpt1:").
struct PrintJob {
    FILE* stream = nullptr;
    intptr_t spooler = -1;   // the process the dump is piped to, where the system has one
    bool no_printer = false; // not opened because the system has no printer at all
};

// Opens the printer for a dump; false when it cannot be had.
bool open_printer(const char* name, PrintJob* job);
// Ends the printout; 0 when everything written reached the printer.
int close_printer(PrintJob* job);

// Ctrl+C calls handler (on whatever thread the system calls it); it must only set flags.
void catch_interrupt(void (*handler)());

// The running program's own file, newly allocated, or null; argv0 as it was started.
char* program_path(const char* argv0);

// The home folder of the account the program runs as, newly allocated, or null.
char* home_folder();
// True where the settings live beside the program, as on Windows; elsewhere they go to
// the user's own folder.
bool settings_beside_program();

#ifdef _WIN32
// The folder of the user's roaming settings (%APPDATA%), newly allocated, or null.
char* user_settings_folder();
// The arguments as typed, in UTF-8, in place of the C runtime's ANSI ones.
void utf8_arguments(int* argc, char*** argv);
#endif

} // namespace platform
