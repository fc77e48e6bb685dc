/*
 * Prints the usage line, the help and the version with printf, without touching the editor's
 * state. The usage line and the help name the program as it was started: program_name finds that
 * name inside the path, and a helper turns it into an escaped string for printing. The version
 * line uses a fixed name instead. The list of files at the end of the help is picked when the
 * program is built, one text for Windows and one for other systems.
 */
#include "editor/usage.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "util/shown_text.h"
#include "version.h"

// The result is not terminated at the cut: for "/usr/bin/nibla32.exe" it points at "nibla32.exe"
// and length is 7, so callers must use length. It stays valid only as long as program does. A null
// or empty program gives the fixed name.
const char* program_name(const char* program, int* length) {
    const char* name = program && *program ? program : "nibla32";
    // Each separator moves name on, so the last one wins. Both slashes count on every system. The
    // dot is looked for only afterwards, so one in a directory, as in "/opt/v1.2/nibla32", cuts
    // nothing.
    for (const char* p = name; *p; ++p)
        if (*p == '/' || *p == '\\') name = p + 1;
    *length = static_cast<int>(std::strcspn(name, "."));
    return name;
}

namespace {

// The name as the usage line shows it, safe to print.
std::string shown_program_name(const char* program) {
    // The length has to be passed along, since the characters from the dot on still follow the
    // name in memory.
    int length = 0;
    const char* name = program_name(program, &length);
    return escaped_text(name, static_cast<size_t>(length), locale_wants_utf8());
}

// The files the program uses, where this system keeps them.
constexpr const char files_text[] =
    "Files:\n"
#ifdef _WIN32
    "  %APPDATA%\\nibla32\\nibla32.cfg  the colours that F5 stores (while there is\n"
    "                                   none, the colours come from nibla32.cfg beside\n"
    "                                   nibla32.exe, if there is one)\n"
    "  nibla32.set (beside nibla32.cfg) the layout and encoding; mouse=off\n"
    "  ~Nb????.tmp                      work files of cut, paste and insert (current\n"
    "                                   folder, else beside the file, else %TEMP%),\n"
    "                                   gone after a save\n"
    "  Nibla32.clp                      the default clipboard file (current folder)\n"
    "  lpt1:                            Ctrl+P's printer: the port where there is one,\n"
    "                                   else the default printer\n"
    "\n"
    "See the Windows section of README.md.\n";
#else
    "  $XDG_CONFIG_HOME/nibla32/nibla32.cfg  the colours that F5 stores\n"
    "      (~/.config/nibla32/nibla32.cfg without the variable; while there is none,\n"
    "      the colours come from the .cfg file beside the program, if there is one)\n"
    "  nibla32.set (beside nibla32.cfg)      the layout and encoding; mouse=off\n"
    "  ~Nb????.tmp                           work files of cut, paste and insert\n"
    "                                        (current directory, else beside the file,\n"
    "                                        else $TMPDIR or /tmp), gone after a save\n"
    "  Nibla32.clp                           the default clipboard file (current directory)\n"
    "\n"
    "See nibla32(1).\n";
#endif

} // namespace

// The temporary string lives until the printf call is finished, so its c_str() is valid
// throughout.
void print_usage_line(const char* program) {
    std::printf("usage: %s <filename> [-o<offset>] [-s<search string>] [-i(ignore case)]\n",
                shown_program_name(program).c_str());
}

// The first line of this text repeats the one print_usage_line prints, so a change to the switches
// belongs in both.
void print_help(const char* program) {
    const std::string name = shown_program_name(program);
    // The adjoining literals form one format string, whose conversions take the two names, the
    // version and the file list in that order. A percent sign meant as text must be doubled here.
    // The file list comes in through %s, so its own signs, as in %APPDATA%, are printed as they
    // stand.
    std::printf(
        "usage: %s <filename> [-o<offset>] [-s<search string>] [-i(ignore case)]\n"
        "       %s --help | --version\n"
        "\n"
        "Nibla/32 %s, a full-screen hex editor for one file at a time. The file changes\n"
        "only when Alt+S saves it. A file named --help or --version opens as ./--help.\n"
        "\n"
        "  -o<offset>  start on this byte: decimal, hexadecimal (a-f, a trailing h or a\n"
        "              leading 0x), or a percentage of the file (a trailing %%)\n"
        "  -s<text>    search for the text (its first 36 characters) at once;\n"
        "              hex pairs with a ?, \"4D 5A ?? ?? 50 45\", are a mask\n"
        "  -i          searches ignore the case of the letters a-z\n"
        "  -r          open the file read-only: nothing in it can change\n"
        "  -m          no mouse: the terminal keeps its own selection\n"
        "  -c<other>   compare with the file other from the start (Alt+O); empty: its box\n"
        "  --help      this text; --version: the name and version\n"
        "\n"
        "Keys: arrows Home End PgUp PgDn move (Shift marks a block), Tab pane, F2/Ctrl+J goto,\n"
        "F3/Ctrl+F search, F4/Ctrl+L again, Ctrl+C copy, Ctrl+X/Del cut, Ctrl+V paste, Ins\n"
        "insert, Ctrl+P print, Ctrl+A chart, F5 colours, F1 help, Alt+S save, Esc/Alt+X leave;\n"
        "Alt+Z undo, Alt+Y redo, Shift+F4 search back, Alt+R replace, Alt+I inspect bytes,\n"
        "Alt+C copy to the clipboard as text, Alt+H checksums, Alt+F fill the block,\n"
        "Shift+F2 save as Alt+S does, Ctrl+Z suspend (fg resumes; on Windows it types 0x1A),\n"
        "Alt+T insert typed bytes, Alt+D delete, Alt+V layout (offset column, 16 or 32 bytes\n"
        "a row), Alt+E encoding (CP437, ASCII, ISO-8859-1, EBCDIC), Alt+A every hit, Alt+N a\n"
        "number (Alt+L in its box: aligned only), Alt+B bookmark the byte (with a note),\n"
        "Alt+L list the bookmarks, Alt+O compare with another file (again: end it),\n"
        "F6/Shift+F6 the next/previous difference, Shift+F1 (or PgDn in help) the keys\n"
        "beyond. The mouse scrolls, clicks and marks.\n"
        "\n"
        "%s",
        name.c_str(), name.c_str(), NIBLA_VERSION, files_text);
}

// A renamed program still prints nibla32 here. The number is the same macro that the help shows.
void print_version() {
    std::printf("nibla32 %s\n", NIBLA_VERSION);
}
