#include <cstdio>
#include <cstring>

#include "editor/hexedit.h"
#include "editor/usage.h"
#ifdef _WIN32
#include "platform/process.h"
#endif

namespace {

// A text asked for on standard output counts only when all of it got there.
int finish_output() {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    std::perror("nibla32: write error");
    return 1;
}

} // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    // The names as typed, whatever the ANSI code page can hold.
    platform::utf8_arguments(&argc, &argv);
#endif
    const char* program = argc > 0 ? argv[0] : nullptr;
    // Only as the one argument: with switches after it, it is a file name as ever.
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        print_help(program);
        return finish_output();
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        print_version();
        return finish_output();
    }
    int result = 0;
    {
        HexEdit editor;
        if (argc < 2) {
            editor.PrintBanner();
            std::printf("\n");
            print_usage_line(program);
            result = -1;
        } else {
            editor.Run(argc, argv);
            result = editor.exit_status;
        }
    }
    return result;
}
