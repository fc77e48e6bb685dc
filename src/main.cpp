#include <cstdio>
#include <cstring>

#include "editor/hexedit.h"

int main(int argc, char** argv) {
    int result = 0;
    {
        HexEdit editor;
        if (argc < 2) {
            editor.PrintBanner();
            // The program's own name: after the last path separator, cut at the first '.'.
            const char* name = argc > 0 && argv[0] ? argv[0] : "nibla32";
            for (const char* p = name; *p; ++p)
                if (*p == '/' || *p == '\\') name = p + 1;
            std::printf("\nusage: %.*s <filename> [-o<offset>] [-s<search string>] "
                        "[-i(ignore case)]\n",
                        static_cast<int>(std::strcspn(name, ".")), name);
            result = -1;
        } else {
            editor.Run(argc, argv);
            result = editor.exit_status;
        }
    }
    return result;
}
