#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <string>

#include "dialog/dialog.h"
#include "editor/chunk_copy.h"
#include "editor/hexedit.h"
#include "platform/file_io.h"
#include "platform/signals.h"
#include "util/shown_text.h"

namespace {

// The candidate names of every call share this buffer; callers copy what they keep.
char candidate[256];

constexpr unsigned name_count = 32768;

// The folder part of a name: "" for a bare name (the current directory).
std::string folder_of(const char* name) {
    if (!name) return "";
    const char* end = nullptr;
    for (const char* p = name; *p; ++p)
        if (*p == '/' || *p == '\\') end = p;
    if (!end) return "";
    return std::string(name, static_cast<size_t>(end == name ? 1 : end - name));
}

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
    const std::string homes[] = {"", folder_of(near), platform::temp_folder()};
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

const char* HexEdit::MakeWorkFile() {
    FILE* work = create_work_file(candidate, sizeof candidate, file_name);
    if (!work) return nullptr;
    std::fclose(work);
    return candidate;
}

FILE* HexEdit::OpenNewWorkFile(char* name) {
    FILE* work = create_work_file(name, sizeof work_name, file_name);
    if (!work) {
        last_error = errno;
        return nullptr;
    }
    // A signal that ends the program while the copy runs takes the half-made file along.
    platform::set_scratch_file(name);
    // The stream writes into the file just created, never into one that took its name since.
    return unbuffered(work);
}

void HexEdit::DropNewWorkFile(const char* name) {
    platform::set_scratch_file(nullptr);
    std::remove(name);
}

const char* HexEdit::WorkFileNote() const {
    static char note[sizeof work_name * 4 + 32];
    // The name came partly from the user or the environment: no control byte reaches the shell.
    std::snprintf(note, sizeof note, "Work can be recoverd in\n%s",
                  escaped_text(work_name).c_str());
    return note;
}

void HexEdit::NoteWorkFile() {
    platform::set_end_note(work_name[0] ? WorkFileNote() : nullptr);
}

FILE* HexEdit::OpenClipFile(const char* name, char* staged) {
    staged[0] = 0;
    // Only a file the user may write; one that takes its name by a rename has to be in the
    // same folder.
    FILE* fresh = nullptr;
    if (platform::is_regular_file(name)) {
        if (FILE* writable = platform::open_user_file(name, "rb+")) {
            std::fclose(writable);
            fresh = create_in(folder_of(name), candidate, sizeof candidate);
        }
    }
    if (fresh) {
        if (platform::prepare_replace(fresh, name)) {
            std::memcpy(staged, candidate, sizeof candidate);
            return unbuffered(fresh);
        }
        std::fclose(fresh);
        std::remove(candidate);
    }
    // A new name, a device or a pipe, or a file with other links: written as it is.
    return unbuffered(platform::open_user_file(name, "wb"));
}

bool HexEdit::CloseClipFile(FILE* clip, const char* staged, const char* name, bool written) {
    if (!staged[0]) return std::fclose(clip) == 0;
    bool ok = written && std::fflush(clip) == 0 && platform::sync(clip);
    ok = ok && platform::replace(&clip, staged, name) == platform::Replaced::done;
    if (clip) ok = std::fclose(clip) == 0 && ok;
    if (!ok) std::remove(staged);
    return ok;
}

int HexEdit::FinishWorkFile(FILE* work) {
    bool ok = std::fflush(work) == 0;
    ok = std::fclose(work) == 0 && ok;
    if (!ok) last_error = errno;
    return ok ? 0 : -1;
}

void HexEdit::AbandonWorkFile(const char* name, int result, const char* title,
                              const char* canceled_line) {
    DropNewWorkFile(name);
    if (result == copy_canceled)
        Tell(title, canceled_line);
    else if (result == copy_read_failed)
        Tell(title, "Unable to read this file", work_name[0] ? work_name : file_name);
    else
        Tell(title, "Unable to write this work file", name);
}

void HexEdit::Tell(const char* title, const char* line, const char* name) {
    Dialog box;
    box.SetTitle(title);
    box.AddLine(line);
    if (name) box.AddLine(glyph_text(name).c_str());
    box.AddButton(key::enter, "Enter", "OK");
    uint16_t answer = 0;
    box.Run(&answer);
}

namespace {

void read_change_record(const LinkList::Node* node, uint64_t* offset, uint8_t* new_byte) {
    ChangeRecord rec{};
    std::memcpy(&rec, node->data, std::min(sizeof rec, static_cast<size_t>(node->length)));
    *offset = rec.offset;
    *new_byte = rec.new_byte;
}

} // namespace

bool HexEdit::SyncChangeIndex() {
    return change_index.Sync(changes, read_change_record);
}

bool HexEdit::FindChange(file_offset offset, bool indexed) {
    if (!indexed) return changes.Find(&offset, sizeof offset) == 0;
    LinkList::Node* node = change_index.Find(offset);
    if (node) changes.SetCurrent(node);
    return node != nullptr;
}

void HexEdit::ApplyChanges(uint8_t* buffer, file_offset offset, uint32_t count) {
    if (changes.Count() == 0) return;
    if (SyncChangeIndex()) {
        change_index.Overlay(buffer, offset, count);
        return;
    }
    if (changes.First() != 0) return;
    const uint64_t end = static_cast<uint64_t>(offset) + count;
    do {
        ChangeRecord rec;
        changes.CopyCurrent(&rec);
        if (rec.offset >= offset && rec.offset < end) buffer[rec.offset - offset] = rec.new_byte;
    } while (changes.Next() == 0);
}

file_offset HexEdit::NextChange(file_offset from) {
    if (changes.Count() == 0) return UINT64_MAX;
    if (SyncChangeIndex()) {
        file_offset at = 0;
        uint8_t new_byte = 0;
        return change_index.NextAt(from, &at, &new_byte) ? at : UINT64_MAX;
    }
    file_offset next = UINT64_MAX;
    if (changes.First() != 0) return next;
    do {
        ChangeRecord rec;
        changes.CopyCurrent(&rec);
        if (rec.offset >= from && rec.offset < next) next = rec.offset;
    } while (changes.Next() == 0);
    return next;
}

file_offset HexEdit::PastLastChange(file_offset from, file_offset to) {
    file_offset past = from;
    for (file_offset at = NextChange(from); at < to; at = NextChange(at + 1)) past = at + 1;
    return past;
}

void HexEdit::SwitchToWorkFile(const char* name, const char* title) {
    // Offsets in the history belong to the file before it was rewritten.
    history.Clear();
    std::fclose(file);
    file = nullptr;
    char previous[sizeof work_name];
    std::memcpy(previous, work_name, sizeof previous);
    std::snprintf(work_name, sizeof work_name, "%s", name);
    // From here on the new file holds the user's work, and the old one nothing more.
    NoteWorkFile();
    platform::set_scratch_file(nullptr);
    if (previous[0]) std::remove(previous);
    file = open_stream(work_name, "rb+");
    if (!file) {
        Dialog box;
        box.SetTitle(title);
        box.AddLine("Unable to open this work file");
        box.AddLine(work_name);
        box.AddButton(key::enter, "Enter", "Exit Nibla/32");
        Abort(&box, nullptr);
    }
    fseeko(file, 0, SEEK_END);
    file_size = static_cast<file_offset>(ftello(file));
    view.KeepInFile(file_size);
}
