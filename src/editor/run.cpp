#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "config/attributes.h"
#include "config/config_file.h"
#include "console/console.h"
#include "console/keyboard.h"
#include "console/terminal.h"
#include "editor/hexedit.h"
#include "editor/search/byte_field.h"
#include "editor/usage.h"
#include "platform/file_io.h"
#include "platform/process.h"
#include "platform/signals.h"
#include "util/shown_text.h"

namespace {

keyboard keys;

constexpr std::time_t build_time = 920615840;
constexpr long build_number = 809;

} // namespace

HexEdit::HexEdit() : attrs(attribute_block()) {
    doc.Watch(this);
    info_lines.AddString(" \376 Nibla/32 ");
    std::time_t when = build_time;
    std::tm* local = std::localtime(&when);
    char line[80];
    std::snprintf(line, sizeof line, " \376 %s Build %ld %02d/%02d/%04d ", "Release 1.2",
                  build_number, local ? local->tm_mon + 1 : 3, local ? local->tm_mday : 5,
                  local ? local->tm_year + 1900 : 1999);
    info_lines.AddString(line);
}

HexEdit::~HexEdit() {
    std::free(config_path);
    std::free(saved_screen);
}

void on_ctrl_c() {
    // Only flag it: the main thread turns it into the block-copy key at its next poll.
    the_keyboard().note_interrupt();
    term::wake();
}

bool HexEdit::NextKey(Key* key) {
    // The poll presents the frame drawn before it, unless keys are waiting behind it.
    if (keys.poll()) return the_keyboard().take(key) != 0;
    term::wait_input(con_wait_limit());
    return false;
}

DispatchResult HexEdit::Turn() {
    // No box is open here: a window that changed size meanwhile gets its new page now.
    FollowWindow();
    // Keys already waiting are handled before the page is drawn again.
    if (keys.frame_due()) Render();
    Key key;
    if (!NextKey(&key)) return DispatchResult::go_on;
    return Dispatch(&key);
}

OpenResult HexEdit::OpenFile() {
    const OpenResult opened = doc.Open();
    if (opened == OpenResult::refused) NoTerminal();
    return opened;
}

void HexEdit::Run(int argc, char** argv) {
    platform::catch_interrupt(on_ctrl_c);
    platform::ignore_size_limit_signal();

    doc.SetName(argv[1]);

    file_offset start_offset = 0;
    int search_at_start = 0;
    // Until the edit has run, the end is a failure a script can tell apart.
    exit_status = exit_failure;
    if (ParseArgs(argc, argv, &start_offset, &search_at_start) == 0) {
        OpenResult opened = OpenResult::failed;
        if (const char* why = term::refusal()) {
            // It names $TERM, which comes from outside.
            std::printf("\n%s\n", escaped_text(why).c_str());
        } else if (!CompareAtStart()) {
            // Told; the file to edit is not opened.
        } else if ((opened = OpenFile()) == OpenResult::failed) {
            // As perror writes it, with the name made safe for the terminal.
            const int reason = errno;
            std::printf("\n");
            std::fflush(stdout);
            std::fprintf(stderr, "%s: %s\n", escaped_text(argv[1]).c_str(), std::strerror(reason));
        } else if (opened == OpenResult::opened && Start() == 0) {
            // -c with no name: its box, over the first page.
            if (compare_at_start && !compare_at_start[0]) CompareCommand();
            if (start_offset != 0) GotoOffset(start_offset);
            if (search_at_start) Search(1);
            while (Turn() == DispatchResult::go_on) {
            }
            if (config_changed) StoreConfig();
            if (settings_changed) StoreViewSettings();
            RestoreConsole();
            if (const char* note = doc.LeftWorkFileNote()) std::printf("\n%s\n", note);
            exit_status = 0;
        }
    }
    doc.SetName(nullptr);
}

int HexEdit::ParseArgs(int argc, char** argv, file_offset* start_offset, int* search_at_start) {
    config_path = settings_path_for(argv[0]);
    read_settings(config_path, argv[0], attrs);
    ReadViewSettings();
    info_lines.AddString(" ");
    PrintBanner();
    *search_at_start = 0;
    for (int i = 2; i < argc; ++i) {
        char* arg = argv[i];
        if (arg[0] != '-' && arg[0] != '/') {
            std::printf("\nInvalid Argument: '%s'\n", escaped_text(arg).c_str());
            print_usage_line(argv[0]);
            return -1;
        }
        char* value = arg[1] ? arg + 2 : arg + 1;
        switch (std::tolower(static_cast<unsigned char>(arg[1]))) {
        case 'i':
            ignore_case = 1;
            break;
        case 'r':
            doc.AskReadOnly();
            break;
        case 'o': {
            uint64_t size = 0;
            doc.AssumeSize(platform::file_size(doc.Name(), &size) ? size : 0);
            for (char* p = value; *p; ++p)
                *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
            if (!ParseLocation(value, start_offset)) {
                std::printf("\nInvalid Offset: '%s'\n", escaped_text(value).c_str());
                return -1;
            }
            break;
        }
        case 'c':
            compare_at_start = value;
            break;
        case 'm':
            // The terminal's own selection instead of the mouse in the editor.
            mouse_off = true;
            term::use_mouse(false);
            break;
        case 's': {
            uint8_t bytes[36], open[36];
            const int masked = parse_masked_text(value, bytes, open, 36);
            if (masked > 0) {
                SetSearchMask({bytes, static_cast<size_t>(masked)},
                              {open, static_cast<size_t>(masked)});
                *search_at_start = 1;
                break;
            }
            size_t n = std::strlen(value);
            if (n > 36) n = 36;
            SetSearchBytes({reinterpret_cast<const uint8_t*>(value), n});
            *search_at_start = 1;
            break;
        }
        default:
            std::printf("\nInvalid Option: '%s'\n", escaped_text(arg).c_str());
            print_usage_line(argv[0]);
            return -1;
        }
    }
    return 0;
}

void HexEdit::PrintBanner() {
    if (info_lines.First() != 0) return;
    std::fflush(stdout);
    term::write_text("\r\n", 2);
    do {
        const char* line = static_cast<const char*>(info_lines.Current());
        term::write_text(line, std::strlen(line));
        term::write_text("\r\n", 2);
    } while (info_lines.Next() == 0);
}
