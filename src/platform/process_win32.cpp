#include <windows.h>

#include <shellapi.h>
#include <winspool.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "platform/process.h"
#include "platform/wide_win32.h"

namespace platform {

namespace {

void (*interrupt_handler)() = nullptr;

// Ctrl+Break is Ctrl+C's sibling: the console sends it as its own event, never as a key.
BOOL WINAPI on_control_event(DWORD event) {
    if ((event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) || !interrupt_handler) return FALSE;
    interrupt_handler();
    return TRUE;
}

} // namespace

// Where the port exists the printer device is opened as a file, and the system spools what
// is written to it. Most PCs have no such port: the dump then goes to the default printer
// as raw text, gathered in a temporary file and handed to the spooler at the end.
bool open_printer(const char* name, PrintJob* job) {
    job->stream = nullptr;
    job->spooler = -1;
    job->no_printer = false;
    std::wstring port = widened(name);
    while (!port.empty() && port.back() == L':') port.pop_back();
    wchar_t target[MAX_PATH];
    if (!port.empty() && QueryDosDeviceW(port.c_str(), target, MAX_PATH) != 0) {
        job->stream = open_wide(name, "wb");
        return job->stream != nullptr;
    }
    DWORD size = 0;
    GetDefaultPrinterW(nullptr, &size);
    std::wstring printer(size, L'\0');
    HANDLE spooler = nullptr;
    if (size == 0 || !GetDefaultPrinterW(printer.data(), &size) ||
        !OpenPrinterW(printer.data(), &spooler, nullptr)) {
        job->no_printer = true;
        return false;
    }
    // "D": the file goes when it is closed, whatever became of the printout.
    wchar_t folder[MAX_PATH + 1];
    wchar_t gathered[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, folder);
    if (n != 0 && n <= MAX_PATH && GetTempFileNameW(folder, L"Nbp", 0, gathered) != 0)
        job->stream = _wfopen(gathered, L"w+bD");
    if (!job->stream) {
        ClosePrinter(spooler);
        return false;
    }
    job->spooler = reinterpret_cast<intptr_t>(spooler);
    return true;
}

namespace {

// The gathered dump, from its start, to the spooler as one raw document.
bool spool(FILE* gathered, HANDLE spooler) {
    if (std::fflush(gathered) != 0 || std::fseek(gathered, 0, SEEK_SET) != 0) return false;
    DOC_INFO_1W document{};
    wchar_t title[] = L"Nibla/32 dump";
    wchar_t raw[] = L"RAW";
    document.pDocName = title;
    document.pDatatype = raw;
    if (StartDocPrinterW(spooler, 1, reinterpret_cast<BYTE*>(&document)) == 0) return false;
    bool ok = StartPagePrinter(spooler) != 0;
    char buffer[1 << 15];
    size_t got = 0;
    while (ok && (got = std::fread(buffer, 1, sizeof buffer, gathered)) > 0) {
        DWORD written = 0;
        ok = WritePrinter(spooler, buffer, static_cast<DWORD>(got), &written) && written == got;
    }
    ok = ok && !std::ferror(gathered);
    ok = EndPagePrinter(spooler) != 0 && ok;
    return EndDocPrinter(spooler) != 0 && ok;
}

} // namespace

int close_printer(PrintJob* job) {
    bool ok = job->stream != nullptr;
    if (ok && job->spooler != -1) {
        HANDLE spooler = reinterpret_cast<HANDLE>(job->spooler);
        ok = spool(job->stream, spooler);
        ClosePrinter(spooler);
        job->spooler = -1;
    }
    ok = job->stream && std::fclose(job->stream) == 0 && ok;
    job->stream = nullptr;
    return ok ? 0 : -1;
}

void catch_interrupt(void (*handler)()) {
    interrupt_handler = handler;
    SetConsoleCtrlHandler(on_control_event, TRUE);
}

// The module's own path, in UTF-8 as every name inside the editor.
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
    const std::string utf8 = narrowed(wide, std::wcslen(wide));
    std::free(wide);
    if (utf8.empty()) return nullptr;
    char* path = static_cast<char*>(std::malloc(utf8.size() + 1));
    if (path) std::memcpy(path, utf8.c_str(), utf8.size() + 1);
    return path;
}

// Not asked for: the settings have a folder of their own (user_settings_folder).
char* home_folder() {
    return nullptr;
}

bool settings_beside_program() {
    return false;
}

char* user_settings_folder() {
    const wchar_t* roaming = _wgetenv(L"APPDATA");
    if (!roaming || !*roaming) return nullptr;
    std::wstring folder = roaming;
    while (folder.size() > 1 && (folder.back() == L'\\' || folder.back() == L'/'))
        folder.pop_back();
    const std::string utf8 = narrowed(folder);
    if (utf8.empty()) return nullptr;
    char* text = static_cast<char*>(std::malloc(utf8.size() + 1));
    if (text) std::memcpy(text, utf8.c_str(), utf8.size() + 1);
    return text;
}

void utf8_arguments(int* argc, char*** argv) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) return;
    // Kept for the whole run, as the C runtime keeps its own argv.
    char** utf8 = static_cast<char**>(std::calloc(static_cast<size_t>(count) + 1, sizeof(char*)));
    bool ok = utf8 != nullptr;
    for (int i = 0; ok && i < count; ++i) {
        const std::string text = narrowed(wide[i], std::wcslen(wide[i]));
        utf8[i] = static_cast<char*>(std::malloc(text.size() + 1));
        ok = utf8[i] != nullptr;
        if (ok) std::memcpy(utf8[i], text.c_str(), text.size() + 1);
    }
    LocalFree(wide);
    if (!ok) return;
    *argc = count;
    *argv = utf8;
}

} // namespace platform
