#include <cerrno>
#include <cstdio>
#include <cstring>

#include "editor/document/document.h"
#include "platform/file_io.h"
#include "util/shown_text.h"

bool Document::RemoveWorkFile(const char* work) {
    if (platform::remove_file(work) == 0 || !platform::exists(work)) return true;
    // A whole copy of the user's data stays behind: the user has to know where.
    std::snprintf(left_work_file, sizeof left_work_file, "%s", work);
    NoteWorkFile();
    return false;
}

void Document::TellLeftWorkFile(const char* title) {
    host.Tell(title, "The work file could not be removed:", left_work_file);
}

const char* Document::LeftWorkFileNote() const {
    if (!left_work_file[0]) return nullptr;
    static char note[sizeof left_work_file * 4 + 48];
    // The name came partly from the user or the environment: no control byte reaches the shell.
    std::snprintf(note, sizeof note, "The work file could not be removed:\n%s",
                  escaped_text(left_work_file).c_str());
    return note;
}
