/*
 * Opens clipboard files with link handling that depends on the name: one that differs from the
 * offered name goes to open_user_file, the offered one to open_file_not_linked, and a name that
 * may_follow_link refuses fails with ELOOP before either open.
 */
#include "editor/document/clip_links.h"

#include <cerrno>
#include <cstring>

#include "console/keyboard.h"
#include "platform/file_io.h"

namespace {

constexpr char offered_clip_name[] = "Nibla32.clp";

} // namespace

bool clip_named_by_user(const char* name) {
    return std::strcmp(name, offered_clip_name) != 0;
}

FILE* open_clip_name(const char* name, const char* mode) {
    const bool named = clip_named_by_user(name);
    if (!platform::may_follow_link(name, named)) {
        errno = ELOOP;
        return nullptr;
    }
    return named ? platform::open_user_file(name, mode)
                 : platform::open_file_not_linked(name, mode);
}

bool esc_pressed() {
    // Other keys are taken and dropped, as between the chunks of a copy.
    keyboard keys;
    return keys.poll() && keys.get_key() == key::esc;
}
