#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "console/keyboard.h"
#include "dialog/dialog.h"
#include "editor/document/before_start.h"
#include "editor/document/chunk_copy.h"
#include "editor/document/document.h"
#include "platform/file_io.h"
#include "util/shown_text.h"

namespace {

const uint16_t digit_keys[] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 0};

// The caller reports why the file could not be opened, after the terminal is back.
OpenResult give_up(int reason) {
    con_release();
    errno = reason;
    return OpenResult::failed;
}

// What opens but cannot be edited: a directory, or a pipe or socket, which has no bytes
// at fixed offsets. 0 when the stream is usable, else the reason to report.
int unusable(FILE* stream) {
    if (platform::is_directory(stream)) return EISDIR;
    return platform::is_pipe(stream) ? ESPIPE : 0;
}

OpenResult refuse(FILE** stream, int reason) {
    std::fclose(*stream);
    *stream = nullptr;
    errno = reason;
    return OpenResult::failed;
}

} // namespace

// These boxes come before the editor has the console: the device is taken for them and
// stays taken only when the editor goes on to start. Without a terminal nobody could
// answer, so no box is run (no_terminal).
uint16_t run_before_start(Dialog& box) {
    if (con_bind_output() != 0) return no_terminal;
    con_dim_screen();
    uint16_t answer = key::esc;
    box.Run(&answer);
    con_cursor_shape(50);
    con_undim_screen();
    return answer;
}

OpenResult Document::FailedCreation(int error, int reason) {
    // The work file holds nothing but zeros.
    if (work_name[0]) {
        std::remove(work_name);
        work_name[0] = 0;
        NoteWorkFile();
    }
    std::fclose(file);
    file = nullptr;
    // Cancelled, the new file stays as it was made, empty; failed, nothing of it stays.
    if (error == 0) return give_up(reason);
    if (platform::same_file(platform::identify_path(name), disk_file)) std::remove(name);
    return give_up(error);
}

OpenResult Document::Open() {
    read_only = false;
    if (read_only_asked) {
        // Asked for: no READ ONLY alert, a missing file is not made, and a cut-off save is
        // left to be offered at an open that may write.
        file = unbuffered(platform::open_user_file(name, "rb"));
        if (!file) return OpenResult::failed;
        if (const int why = unusable(file)) return refuse(&file, why);
        disk_file = platform::identify_open(file);
        read_only = true;
        return OpenResult::opened;
    }
    if (const OpenResult recovery = OfferRecovery(); recovery != OpenResult::opened)
        return recovery;
    file = unbuffered(platform::open_user_file(name, "rb+"));
    if (file) {
        if (const int why = unusable(file)) return refuse(&file, why);
        disk_file = platform::identify_open(file);
        return OpenResult::opened;
    }
    const int reason = errno;

    if (reason == ENOENT) {
        char count_text[11] = "256";
        Dialog box;
        box.SetTitle("Create File");
        box.AddLine("This file doesn't exist.");
        box.AddLine("");
        box.AddLine(glyph_text(name).c_str());
        box.AddLine("");
        box.AddLine("Insert            bytes.");
        box.SetField(6, 8, 10, count_text, digit_keys);
        box.AddButton(key::f1, "F1", "Create File");
        box.AddButton(key::esc, "Esc", "Exit");
        const uint16_t answer = run_before_start(box);
        if (answer == no_terminal) return OpenResult::refused;
        const unsigned long long count = std::strtoull(count_text, nullptr, 10);
        if (answer != key::f1 || count == 0) return give_up(reason);
        // A file that appeared since the first open is not emptied.
        file = unbuffered(platform::create_new(name, false));
        if (!file) return give_up(errno);
        disk_file = platform::identify_open(file);
        size = 0;
        creating = true;
        const bool inserted = InsertZeros(0, count);
        const bool saved = inserted && Save() == SaveResult::saved;
        creating = false;
        if (saved) return OpenResult::opened;
        return FailedCreation(inserted && last_error == 0 ? EIO : last_error, reason);
    }

    file = unbuffered(platform::open_user_file(name, "rb"));
    if (!file) return OpenResult::failed;
    disk_file = platform::identify_open(file);
    // A directory opens for reading here but holds no bytes to edit.
    if (const int why = unusable(file)) return refuse(&file, why);
    Dialog box;
    box.SetTitle("READ ONLY Alert");
    box.AddLine("This file failed to open for");
    box.AddLine("update operations.");
    box.AddLine("");
    box.AddLine("You will not be able to change");
    box.AddLine("this file.");
    box.AddButton(key::enter, "Enter", "Continue");
    box.AddButton(key::esc, " Esc ", "Exit");
    const uint16_t answer = run_before_start(box);
    if (answer == key::enter) {
        read_only = true;
        return OpenResult::opened;
    }
    std::fclose(file);
    file = nullptr;
    return answer == no_terminal ? OpenResult::refused : give_up(reason);
}
