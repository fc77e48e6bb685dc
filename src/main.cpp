#include <cstdio>
#include <cstring>

#include "editor/hexedit.h"
#include "editor/usage.h"

int main(int argc, char** argv) {
    const char* program = argc > 0 ? argv[0] : nullptr;
    // Only as the one argument: with switches after it, it is a file name as ever.
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        print_help(program);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        print_version();
        return 0;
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
            result = editor.Run(argc, argv);
        }
    }
    return result;
}
