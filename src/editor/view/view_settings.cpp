#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/config_file.h"
#include "console/terminal.h"
#include "editor/hexedit.h"
#include "platform/file_io.h"

// The layout and the encoding live in a small text file of their own beside the colours
// file, whose 15 bytes stay as they are: "layout=...", "encoding=..." and "mouse=off" lines.
namespace {

const char* const layout_names[] = {"plain", "offsets16", "offsets32"};

// The colours file's name with "set" for its "cfg" (or ".set" added).
std::string view_settings_path(const char* colours) {
    std::string path = colours ? colours : "";
    if (path.empty()) return path;
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".cfg") == 0)
        path.replace(path.size() - 3, 3, "set");
    else
        path += ".set";
    return path;
}

} // namespace

void HexEdit::ReadViewSettings() {
    const std::string path = view_settings_path(config_path);
    FILE* in = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
    if (!in) return;
    char line[80];
    while (std::fgets(line, sizeof line, in)) {
        line[std::strcspn(line, "\r\n")] = 0;
        const char* value = std::strchr(line, '=');
        if (!value) continue;
        ++value;
        // A name it does not know leaves the default: a newer version may have written it.
        if (std::strncmp(line, "layout=", 7) == 0) {
            for (int i = 0; i < 3; ++i)
                if (std::strcmp(value, layout_names[i]) == 0) layout = static_cast<Layout>(i);
        } else if (std::strcmp(line, "mouse=off") == 0) {
            mouse_setting_off = true;
            term::use_mouse(false);
        } else if (std::strncmp(line, "encoding=", 9) == 0) {
            for (Encoding e = Encoding::cp437;;) {
                if (std::strcmp(value, encoding_name(e)) == 0) encoding = e;
                e = next_encoding(e);
                if (e == Encoding::cp437) break;
            }
        }
    }
    std::fclose(in);
    term::type_eight_bit(typed_above_7f(encoding));
}

int HexEdit::StoreViewSettings() {
    const std::string path = view_settings_path(config_path);
    if (path.empty() || platform::would_make_for_another_user(path.c_str()) ||
        make_parent_folders(path.c_str()) != 0)
        return -1;
    // Written beside and renamed over the old one: a failed write leaves that as it was. The
    // same bytes on every system: no line ends translated.
    std::string text = std::string("layout=") + layout_names[static_cast<int>(layout)] +
                       "\nencoding=" + encoding_name(encoding) + "\n";
    if (mouse_setting_off) text += "mouse=off\n";
    return platform::replace_contents(path.c_str(), reinterpret_cast<const uint8_t*>(text.data()),
                                      text.size()) == 0
               ? 0
               : -1;
}
