#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "platform/process.h"

namespace platform {

namespace {

void (*interrupt_handler)() = nullptr;

BOOL WINAPI on_control_event(DWORD event) {
    if (event != CTRL_C_EVENT || !interrupt_handler) return FALSE;
    interrupt_handler();
    return TRUE;
}

} // namespace

// The printer device is opened as a file; the system spools what is written to it.
bool open_printer(const char* name, PrintJob* job) {
    job->stream = std::fopen(name, "wb");
    job->spooler = -1;
    return job->stream != nullptr;
}

int close_printer(PrintJob* job) {
    const bool ok = job->stream && std::fclose(job->stream) == 0;
    job->stream = nullptr;
    return ok ? 0 : -1;
}

void catch_interrupt(void (*handler)()) {
    interrupt_handler = handler;
    SetConsoleCtrlHandler(on_control_event, TRUE);
}

// The module's own path in the code page the C runtime's file names use; null when the
// path has characters that code page lacks, rather than a path to some other file.
char* program_path(const char*) {
    DWORD size = MAX_PATH;
    wchar_t* wide = nullptr;
    for (;;) {
        wchar_t* grown = static_cast<wchar_t*>(std::realloc(wide, size * sizeof(wchar_t)));
        if (!grown) {
            std::free(wide);
            return nullptr;
        }
        wide = grown;
        const DWORD n = GetModuleFileNameW(nullptr, wide, size);
        if (n == 0) {
            std::free(wide);
            return nullptr;
        }
        if (n < size) break;
        size *= 2;
    }
    const UINT code_page = AreFileApisANSI() ? CP_ACP : CP_OEMCP;
    BOOL lossy = FALSE;
    const int length =
        WideCharToMultiByte(code_page, WC_NO_BEST_FIT_CHARS, wide, -1, nullptr, 0, nullptr, &lossy);
    char* path = length > 0 && !lossy ? static_cast<char*>(std::malloc(length)) : nullptr;
    if (path)
        WideCharToMultiByte(code_page, WC_NO_BEST_FIT_CHARS, wide, -1, path, length, nullptr,
                            &lossy);
    std::free(wide);
    if (path && lossy) {
        std::free(path);
        path = nullptr;
    }
    return path;
}

// Not asked for: the settings stay beside the program.
char* home_folder() {
    return nullptr;
}

bool settings_beside_program() {
    return true;
}

} // namespace platform
