/*
 * Opens clip files under two rules: the offered clip name is opened only where it is not a link,
 * while any other name counts as the user's own choice.
 */
#include <cerrno>
#include <cstring>

#include "console/keyboard.h"
#include "editor/hexedit.h"
#include "platform/file_io.h"

namespace {

constexpr char offered_clip_name[] = "Nibla32.clp";

} // namespace

bool HexEdit::NamedByUser(const char* name) {
    return std::strcmp(name, offered_clip_name) != 0;
}

FILE* HexEdit::OpenClipName(const char* name, const char* mode) {
    const bool named = NamedByUser(name);
    if (!platform::may_follow_link(name, named)) {
        // Set by hand, since no open was tried that could have left a reason.
        errno = ELOOP;
        return nullptr;
    }
    return named ? platform::open_user_file(name, mode)
                 : platform::open_file_not_linked(name, mode);
}

bool HexEdit::EscPressed() {
    // Other keys are taken and dropped, as between the chunks of a copy.
    keyboard keys;
    return keys.poll() && keys.get_key() == key::esc;
}
