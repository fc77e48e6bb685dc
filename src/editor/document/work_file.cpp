#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <string>

#include "dialog/dialog.h"
#include "editor/document/chunk_copy.h"
#include "editor/document/clip_links.h"
#include "editor/document/document.h"
#include "platform/file_io.h"
#include "platform/signals.h"
#include "util/shown_text.h"

namespace {

// The candidate names of every call share this buffer; callers copy what they keep.
char candidate[256];

constexpr unsigned name_count = 32768;

// Tries every name of one folder once, in a random order; null when none could be made
// there (errno tells why).
FILE* create_in(const std::string& folder, char* name, size_t name_size) {
    static unsigned calls = 0;
    std::minstd_rand random(static_cast<unsigned>(std::time(nullptr)) ^ platform::process_number() ^
                            (++calls << 20));
    const unsigned start = static_cast<unsigned>(random()) % name_count;
    // An odd step is coprime with 32768: the walk meets every name.
    const unsigned step = (static_cast<unsigned>(random()) % (name_count / 2)) * 2 + 1;
    const char* separator =
        folder.empty() || folder.back() == '/' || folder.back() == '\\' ? "" : "/";
    for (unsigned i = 0; i < name_count; ++i) {
        const unsigned n = (start + i * step) % name_count;
        const int length =
            std::snprintf(name, name_size, "%s%s~Nb%04x.tmp", folder.c_str(), separator, n);
        if (length < 0 || static_cast<size_t>(length) >= name_size) {
            errno = ENAMETOOLONG;
            return nullptr;
        }
        if (FILE* work = platform::create_new(name, true)) return work;
        // Any other refusal (no permission, a read-only or full disk) holds for the folder.
        if (errno != EEXIST) return nullptr;
    }
    errno = EEXIST;
    return nullptr;
}

// A new work file that nobody else can read: in the current directory, else beside the
// edited file, else in the temporary folder. The last candidate stays in name on failure.
FILE* create_work_file(char* name, size_t name_size, const char* near) {
    const std::string homes[] = {"", platform::folder_of(near), platform::temp_folder()};
    int reason = EEXIST;
    for (size_t i = 0; i < 3; ++i) {
        if (std::find(homes, homes + i, homes[i]) != homes + i) continue;
        if (FILE* work = create_in(homes[i], name, name_size)) return work;
        reason = errno;
    }
    errno = reason;
    return nullptr;
}

} // namespace

const char* Document::MakeWorkFile() {
    FILE* work = create_work_file(candidate, sizeof candidate, name);
    if (!work) return nullptr;
    std::fclose(work);
    return candidate;
}

FILE* Document::OpenNewWorkFile(char* made) {
    FILE* work = create_work_file(made, sizeof work_name, name);
    if (!work) {
        last_error = errno;
        return nullptr;
    }
    // A signal that ends the program while the copy runs takes the half-made file along.
    platform::set_scratch_file(made);
    // The stream writes into the file just created, never into one that took its name since.
    return unbuffered(work);
}

void Document::DropNewWorkFile(const char* made) {
    platform::set_scratch_file(nullptr);
    platform::remove_file(made);
}

const char* Document::WorkFileNote() const {
    static char note[sizeof work_name * 4 + 32];
    // The name came partly from the user or the environment: no control byte reaches the shell.
    std::snprintf(note, sizeof note, "Work can be recoverd in\n%s",
                  escaped_text(work_name).c_str());
    return note;
}

void Document::NoteWorkFile() {
    platform::set_end_note(work_name[0] ? WorkFileNote() : LeftWorkFileNote());
}

FILE* Document::OpenClipFile(const char* clip_name, char* staged) {
    staged[0] = 0;
    if (!platform::may_follow_link(clip_name, clip_named_by_user(clip_name))) {
        errno = ELOOP;
        return nullptr;
    }
    // Only a file the user may write; one that takes its name by a rename has to be in the
    // same folder.
    FILE* fresh = nullptr;
    if (platform::is_regular_file(clip_name)) {
        if (FILE* writable = open_clip_name(clip_name, "rb+")) {
            std::fclose(writable);
            fresh = create_in(platform::folder_of(clip_name), candidate, sizeof candidate);
        }
    }
    if (fresh) {
        if (platform::prepare_replace(fresh, clip_name)) {
            std::memcpy(staged, candidate, sizeof candidate);
            return unbuffered(fresh);
        }
        std::fclose(fresh);
        std::remove(candidate);
    }
    // A new name, a device or a pipe, or a file with other links: written as it is.
    return unbuffered(open_clip_name(clip_name, "wb"));
}

bool Document::CloseClipFile(FILE* clip, const char* staged, const char* clip_name, bool written) {
    if (!staged[0]) return std::fclose(clip) == 0;
    bool ok = written && std::fflush(clip) == 0 && platform::sync(clip);
    // The old clipboard file is freed after the copy, as the file a save replaces.
    const int old_clip = ok ? platform::hold_file(clip_name) : -1;
    ok = ok && platform::replace(&clip, staged, clip_name, clip_named_by_user(clip_name)) ==
                   platform::Replaced::done;
    platform::release_later(old_clip);
    if (clip) ok = std::fclose(clip) == 0 && ok;
    if (!ok) std::remove(staged);
    return ok;
}

bool Document::FinishWorkFile(FILE* work) {
    bool ok = std::fflush(work) == 0;
    ok = std::fclose(work) == 0 && ok;
    // After a failed copy, the copy's own error is the one that says why.
    if (!ok && last_error == 0) last_error = errno;
    return ok;
}

void Document::AbandonWorkFile(const char* made, CopyResult result, const char* title,
                               const char* canceled_line) {
    DropNewWorkFile(made);
    if (result == CopyResult::canceled)
        host.Tell(title, canceled_line);
    else if (result == CopyResult::read_failed)
        host.Tell(title, "Unable to read this file", SourceName());
    else
        host.Tell(title, "Unable to write this work file", made);
}

void Document::SwitchToWorkFile(const char* made, const char* title) {
    std::fclose(file);
    file = nullptr;
    char previous[sizeof work_name];
    std::memcpy(previous, work_name, sizeof previous);
    std::snprintf(work_name, sizeof work_name, "%s", made);
    // From here on the new file holds the user's work, and the old one nothing more.
    NoteWorkFile();
    platform::set_scratch_file(nullptr);
    // The file before stays for undo.
    NoteLengthStep(previous);
    file = open_stream(work_name, "rb+");
    if (!file) {
        Dialog box;
        box.SetTitle(title);
        box.AddLine("Unable to open this work file");
        box.AddLine(work_name);
        box.AddButton(key::enter, "Enter", "Exit Nibla/32");
        host.Abort(&box, nullptr);
    }
    // The copy just wrote it: only a broken stream could fail to tell its end.
    MeasureAgain();
}
