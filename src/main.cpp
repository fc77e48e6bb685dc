#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include "console/console.h"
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

// Memory ran out where nothing could report a size: the run ends as Alloc ends it, the
// terminal given back first, so a script sees a failure and the shell is usable.
int out_of_memory() {
    try {
        con_release();
    } catch (const std::bad_alloc&) {
        // Its exit hook tries once more.
    }
    std::printf(" ** FATAL ERROR: Unable to allocate memory.\n");
    std::fflush(stdout);
    return exit_failure;
}

int run(int argc, char** argv) {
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

// Memory so short that not even the exception reporting it could be made: the runtime ends
// the program here instead. With bad_alloc, or with no exception at all (which is how that
// shows), it ends as out_of_memory does; anything else keeps the usual abort.
[[noreturn]] void on_terminate() {
    bool memory = true;
    if (std::exception_ptr pending = std::current_exception()) {
        try {
            std::rethrow_exception(pending);
        } catch (const std::bad_alloc&) {
        } catch (...) {
            memory = false;
        }
    }
    if (memory) std::_Exit(out_of_memory());
    std::abort();
}

} // namespace

int main(int argc, char** argv) {
    std::set_terminate(on_terminate);
    try {
#ifdef _WIN32
        // The names as typed, whatever the ANSI code page can hold.
        platform::utf8_arguments(&argc, &argv);
#endif
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        // Past this point the editor's own buffers are freed, so there is room to report.
        return out_of_memory();
    }
}
