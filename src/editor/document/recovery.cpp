#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "dialog/dialog.h"
#include "editor/document/before_start.h"
#include "editor/document/document.h"
#include "platform/file_io.h"
#include "platform/save_notes.h"
#include "util/shown_text.h"

namespace {

// The folder part of a name: "" for a bare name (the current directory).
std::string folder_part(const char* name) {
    const char* end = nullptr;
    for (const char* p = name; *p; ++p)
        if (*p == '/' || *p == '\\') end = p;
    if (!end) return "";
    return std::string(name, static_cast<size_t>(end == name ? 1 : end - name));
}

// As the other boxes before the start: the console is taken for the box.
uint16_t ask_before_start(Dialog& box, bool* no_terminal_there) {
    const uint16_t answer = run_before_start(box);
    *no_terminal_there = answer == no_terminal;
    return *no_terminal_there ? key::esc : answer;
}

void tell_before_start(const char* line, const std::string& name) {
    Dialog box;
    box.SetTitle("Save");
    box.AddLine(line);
    box.AddLine(name.c_str());
    box.AddButton(key::enter, "Enter", "OK");
    bool no_terminal = false;
    ask_before_start(box, &no_terminal);
}

} // namespace

std::vector<std::string> Document::WorkFolders() const {
    return {"", folder_part(name), platform::temp_folder()};
}

OpenResult Document::OfferRecovery() {
    SaveNote::Content note;
    std::string note_name;
    if (!SaveNote::Find(name, WorkFolders(), &note, &note_name)) return OpenResult::opened;
    Dialog box;
    box.SetTitle("Interrupted Save");
    box.AddLine("A save of this file was cut off:");
    box.AddLine(name);
    box.AddLine("Its new content is kept in");
    box.AddLine(note.work.c_str());
    box.AddButton(key::f1, "F1", "Finish Save");
    box.AddButton(key::esc, "Esc", "Leave Both");
    bool no_terminal = false;
    const uint16_t answer = ask_before_start(box, &no_terminal);
    if (no_terminal) return OpenResult::refused;
    if (answer == key::f1) {
        if (!SaveNote::WorkIsWhole(note)) {
            tell_before_start("Unable to read this work file", note.work);
        } else if (const int error = SaveNote::Finish(note); error != 0) {
            last_error = error;
            tell_before_start("Unable to write this file", name);
        } else {
            std::remove(note_name.c_str());
            platform::sync_folder_of_name(note_name.c_str());
            // One that stays is named after the end.
            RemoveWorkFile(note.work.c_str());
            return OpenResult::opened;
        }
    }
    // Both stay as they are, and so does the note: the next open asks again.
    con_release();
    std::printf("\nWork can be recoverd in\n%s\n", escaped_text(note.work.c_str()).c_str());
    return OpenResult::left;
}
