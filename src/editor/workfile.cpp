#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>

#include "dialog/dialog.h"
#include "editor/chunk_copy.h"
#include "editor/hexedit.h"
#include "platform/file_io.h"

namespace {

// The candidate names of every call share this buffer; callers copy what they keep.
char candidate[16];

// Names that exist are skipped; other refusals (a read-only directory) end the search soon.
constexpr int max_candidates = 4096;
constexpr int max_refusals = 8;

// Creates a new work file that nobody else can read and that did not exist before.
FILE* create_exclusive() {
    std::minstd_rand random(static_cast<unsigned>(std::time(nullptr)) ^ platform::process_number());
    int refusals = 0;
    for (int i = 0; i < max_candidates && refusals < max_refusals; ++i) {
        std::snprintf(candidate, sizeof candidate, "~Nb%04x.tmp",
                      static_cast<unsigned>(random() % 32768));
        if (FILE* work = platform::create_new(candidate, true)) return work;
        if (errno != EEXIST) ++refusals;
    }
    return nullptr;
}

} // namespace

const char* HexEdit::MakeWorkFile() {
    FILE* work = create_exclusive();
    if (!work) return nullptr;
    std::fclose(work);
    return candidate;
}

FILE* HexEdit::OpenNewWorkFile(char* name) {
    FILE* work = create_exclusive();
    std::snprintf(name, sizeof work_name, "%s", candidate);
    // The stream writes into the file just created, never into one that took its name since.
    return unbuffered(work);
}

int HexEdit::FinishWorkFile(FILE* work) {
    bool ok = std::fflush(work) == 0;
    ok = std::fclose(work) == 0 && ok;
    return ok ? 0 : -1;
}

void HexEdit::AbandonWorkFile(const char* name, int result, const char* title,
                              const char* canceled_line) {
    std::remove(name);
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
    if (name) box.AddLine(name);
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
    if (work_name[0]) std::remove(work_name);
    std::snprintf(work_name, sizeof work_name, "%s", name);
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
    KeepViewInFile();
}
