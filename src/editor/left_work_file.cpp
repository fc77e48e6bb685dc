#include <cerrno>
#include <cstdio>
#include <cstring>

#include "editor/hexedit.h"
#include "platform/file_io.h"
#include "util/shown_text.h"

bool HexEdit::RemoveWorkFile(const char* name) {
    if (std::remove(name) == 0 || !platform::exists(name)) return true;
    // A whole copy of the user's data stays behind: the user has to know where.
    std::snprintf(left_work_file, sizeof left_work_file, "%s", name);
    NoteWorkFile();
    return false;
}

void HexEdit::TellLeftWorkFile(const char* title) {
    Tell(title, "The work file could not be removed:", left_work_file);
}

const char* HexEdit::LeftWorkFileNote() const {
    if (!left_work_file[0]) return nullptr;
    static char note[sizeof left_work_file * 4 + 48];
    // The name came partly from the user or the environment: no control byte reaches the shell.
    std::snprintf(note, sizeof note, "The work file could not be removed:\n%s",
                  escaped_text(left_work_file).c_str());
    return note;
}
