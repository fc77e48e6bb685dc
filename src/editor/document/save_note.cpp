/*
 * Keeps a small record on disk so that an in-place save can be completed after it was cut off.
 * Write sums the work file, puts that sum and the identity of the user's file into a text note,
 * and holds the note open and locked until Drop closes and removes it. In a later run Find picks
 * the newest unlocked note for a file, WorkIsWhole compares the work file with it, and Finish
 * copies the work file over the user's. Finish does not compare the checksum itself, so
 * WorkIsWhole has to come first.
 */
#include "editor/document/save_note.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>

#include "platform/file_io.h"
#include "platform/files.h"
#include "platform/hashes.h"
#include "platform/save_notes.h"

namespace {

constexpr char heading[] = "Nibla/32 save in progress\n";
constexpr size_t buffer_size = 1 << 20;

// name=<length>:<bytes>: a path may hold any byte, a new line among them.
void put_text(std::string* out, const char* key, const std::string& value) {
    *out += key;
    *out += '=';
    *out += std::to_string(value.size());
    *out += ':';
    *out += value;
    *out += '\n';
}

void put_number(std::string* out, const char* key, uint64_t value) {
    *out += key;
    *out += '=';
    *out += std::to_string(value);
    *out += '\n';
}

// Reads "key=" at *at and what follows it; false when the text is not that.
bool take_key(const std::string& text, size_t* at, const char* key) {
    const size_t length = std::strlen(key);
    if (text.compare(*at, length, key) != 0 || *at + length >= text.size() ||
        text[*at + length] != '=')
        return false;
    *at += length + 1;
    return true;
}

// Takes up to 20 digits, as many as the largest uint64_t has; a 21st then stands where end should
// be and fails the read. *value is set only on success, but *at may have moved even on failure.
bool take_number(const std::string& text, size_t* at, char end, uint64_t* value) {
    uint64_t n = 0;
    size_t digits = 0;
    while (*at < text.size() && text[*at] >= '0' && text[*at] <= '9' && digits < 20) {
        n = n * 10 + static_cast<uint64_t>(text[*at] - '0');
        ++*at;
        ++digits;
    }
    if (digits == 0 || *at >= text.size() || text[*at] != end) return false;
    ++*at;
    *value = n;
    return true;
}

bool get_number(const std::string& text, size_t* at, const char* key, uint64_t* value) {
    return take_key(text, at, key) && take_number(text, at, '\n', value);
}

bool get_text(const std::string& text, size_t* at, const char* key, std::string* value) {
    uint64_t length = 0;
    // The length is compared with what is left before it is added to *at, so a huge number cannot
    // wrap the sum. The >= test then demands one more byte, the closing new line.
    if (!take_key(text, at, key) || !take_number(text, at, ':', &length) ||
        length > text.size() - *at || *at + length >= text.size() || text[*at + length] != '\n')
        return false;
    value->assign(text, *at, static_cast<size_t>(length));
    *at += static_cast<size_t>(length) + 1;
    return true;
}

std::string note_text(const SaveNote::Content& c) {
    std::string text = heading;
    put_text(&text, "file", c.file);
    put_number(&text, "device", c.device);
    put_number(&text, "inode", c.inode);
    put_text(&text, "work", c.work);
    put_number(&text, "size", c.size);
    put_number(&text, c.older_sum ? "checksum" : "sum", c.checksum);
    return text;
}

// The key tells the kind of sum: "sum" is the CRC-32, "checksum" the older one. The position is
// put back between the tries, since a failed get_number may already have passed the key.
bool take_sum(const std::string& text, size_t* at, SaveNote::Content* c) {
    const size_t start = *at;
    c->older_sum = false;
    if (get_number(text, at, "sum", &c->checksum)) return true;
    *at = start;
    c->older_sum = true;
    return get_number(text, at, "checksum", &c->checksum);
}

// Expects the fields in the order note_text writes them, and nothing after the last. After a false
// return *c may be partly filled.
bool parse_note(const std::string& text, SaveNote::Content* c) {
    size_t at = 0;
    if (text.compare(0, sizeof heading - 1, heading) != 0) return false;
    at = sizeof heading - 1;
    return get_text(text, &at, "file", &c->file) && get_number(text, &at, "device", &c->device) &&
           get_number(text, &at, "inode", &c->inode) && get_text(text, &at, "work", &c->work) &&
           get_number(text, &at, "size", &c->size) && take_sum(text, &at, c) && at == text.size();
}

// A note is a few hundred bytes; anything much longer is not one.
bool read_small(FILE* stream, std::string* text) {
    char buffer[8192];
    const size_t n = platform::read_at(stream, buffer, sizeof buffer, 0);
    // A full buffer cannot be told from the start of a longer file, so 8191 bytes is the longest
    // text accepted.
    if (n == 0 || n == sizeof buffer) return false;
    text->assign(buffer, n);
    return true;
}

// The CRC-32 of bytes from..to of the stream; false when a read failed.
bool crc_of_stretch(FILE* stream, uint64_t from, uint64_t to, uint32_t* crc) {
    uint8_t* buffer = static_cast<uint8_t*>(std::malloc(buffer_size));
    bool ok = buffer != nullptr;
    *crc = 0;
    for (uint64_t at = from; ok && at < to;) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(buffer_size, to - at));
        const size_t got = platform::read_at(stream, buffer, want, at);
        // A short read counts as a failure, also when the stream simply ends before to; it ends
        // the loop as well.
        ok = got == want;
        *crc = platform::crc32_update(*crc, buffer, got);
        at += got;
    }
    std::free(buffer);
    return ok;
}

constexpr unsigned most_stretches = 4;

// A large work file is summed in stretches at once, each of whole buffers but the last, and
// their CRCs joined: reading it from the cache is most of the time, and that goes as fast
// again on each core.
uint64_t crc_of_file(FILE* stream, uint64_t size, bool* ok, unsigned stretches) {
    constexpr uint64_t least = 16u << 20;
    uint32_t unused;
    // Joining nothing to nothing only asks whether the library can join. If it cannot, n is 1
    // whatever the caller asked for.
    const bool joins = platform::crc32_join(0, 0, 0, &unused);
    const uint64_t n = !joins                           ? 1
                       : stretches != 0                 ? std::min(stretches, most_stretches)
                       : size / least >= most_stretches ? most_stretches
                                                        : 1;
    // For 70 MiB, 70 / 16 gives 4 stretches of 17.5 MiB; rounded up to whole buffers the step is
    // 18 MiB, so they start at 0, 18, 36 and 54 and the last has 16 MiB. At 63 MiB the division
    // gives 3, and one stretch does it all.
    const uint64_t stretch = (size + n - 1) / n;
    const uint64_t step = (stretch + buffer_size - 1) / buffer_size * buffer_size;
    uint32_t crcs[most_stretches] = {};
    bool read[most_stretches] = {};
    std::thread others[most_stretches];
    // Stretch 0 is left to the calling thread. Each run writes only its own slots of crcs and
    // read, so no lock is needed, but both arrays live on this stack: every thread has to be
    // joined before the return.
    for (uint64_t i = 1; i < n; ++i) {
        auto run = [=, &crcs, &read] {
            const uint64_t from = std::min(size, i * step);
            read[i] = crc_of_stretch(stream, from, std::min(size, (i + 1) * step), &crcs[i]);
        };
        try {
            others[i] = std::thread(run);
        } catch (const std::system_error&) {
            // No thread could be started: the stretch is summed here, and others[i] stays
            // unjoinable, which the loop below checks.
            run();
        }
    }
    read[0] = crc_of_stretch(stream, 0, std::min(size, step), &crcs[0]);
    *ok = read[0];
    uint32_t crc = crcs[0];
    // Goes in file order, because a join appends the later stretch to the sum of all before it. A
    // thread's slots may be read only after its join.
    for (uint64_t i = 1; i < n; ++i) {
        if (others[i].joinable()) others[i].join();
        *ok = *ok && read[i];
        // Rounding the step up can use up the file early: 3 MiB in 4 stretches has a step of 1
        // MiB, and the last runs from 3 to 3. The clamps make it empty, with length 0 in the join.
        const uint64_t from = std::min(size, i * step);
        platform::crc32_join(crc, crcs[i], std::min(size, (i + 1) * step) - from, &crc);
    }
    return crc;
}

// Frees the block on every way out of a function. bytes is null when there was no memory, so users
// test it first.
struct Buffer {
    uint8_t* bytes = static_cast<uint8_t*>(std::malloc(buffer_size));
    ~Buffer() { std::free(bytes); }
};

} // namespace

// Only closes the stream. The note stays on disk for Find unless Drop was called before.
SaveNote::~SaveNote() {
    if (stream) std::fclose(stream);
}

std::string SaveNote::NameFor(const char* work_name) {
    std::string name = work_name;
    const size_t length = name.size();
    // "~Nb01a2.tmp" becomes "~Nb01a2.not", which fits the prefix and ending Find searches for. Any
    // other name just gets ".not" added.
    if (length > 4 && name.compare(length - 4, 4, ".tmp") == 0) name.resize(length - 4);
    return name + ".not";
}

uint64_t SaveNote::Checksum(FILE* stream, uint64_t size, bool* ok, bool older, unsigned stretches) {
    if (!older) return crc_of_file(stream, size, ok, stretches);
    // FNV-1a over 64-bit words, as earlier releases wrote it.
    uint64_t fnv = 0xcbf29ce484222325u;
    Buffer buffer;
    *ok = buffer.bytes != nullptr;
    for (uint64_t at = 0; *ok && at < size;) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(buffer_size, size - at));
        const size_t got = platform::read_at(stream, buffer.bytes, want, at);
        if (got != want) *ok = false;
        size_t i = 0;
        // Whole words first, then the tail byte by byte: 20 bytes make two words and four single
        // steps. buffer_size must stay a multiple of 8, or words would be cut at buffer ends and
        // older notes would no longer match.
        for (; i + 8 <= got; i += 8) {
            uint64_t word;
            std::memcpy(&word, buffer.bytes + i, 8);
            fnv = (fnv ^ word) * 0x100000001b3u;
        }
        for (; i < got; ++i) fnv = (fnv ^ buffer.bytes[i]) * 0x100000001b3u;
        at += got;
    }
    return fnv;
}

bool SaveNote::Write(const char* file_name, FILE* user_file, const char* work_name, FILE* work,
                     uint64_t size) {
    // One object holds one note at a time, so an earlier one goes first, even if this call then
    // fails.
    Drop();
    Content c;
    c.file = platform::full_path_of(file_name);
    c.work = platform::full_path_of(work_name);
    const platform::FileId id = platform::identify_open(user_file);
    if (c.file.empty() || c.work.empty() || !id.valid) return false;
    c.device = id.device;
    c.inode = id.inode;
    c.size = size;
    bool ok = false;
    c.checksum = Checksum(work, size, &ok);
    if (!ok) return false;
    name = NameFor(work_name);
    // A name left by an earlier run, or planted: never written through, always made anew.
    std::remove(name.c_str());
    stream = platform::create_new(name.c_str(), true);
    if (!stream) return false;
    const std::string text = note_text(c);
    // Locked before the text goes in: Find passes over notes locked elsewhere, so a save still
    // running is not taken for a cut-off one.
    platform::lock_while_open(stream);
    if (!platform::write_at(stream, text.data(), text.size(), 0) || !platform::sync(stream)) {
        Drop();
        return false;
    }
    // Syncing the stream covers the note's content; its name is an entry in the folder, which
    // needs a sync of its own.
    platform::sync_folder_of_name(name.c_str());
    return true;
}

// Does nothing without a held note, so it may be called twice. The stream is closed before the
// removal, as some systems refuse to delete an open file.
void SaveNote::Drop() {
    if (!stream) return;
    std::fclose(stream);
    stream = nullptr;
    std::remove(name.c_str());
    platform::sync_folder_of_name(name.c_str());
}

// Matches by device and inode, not by the path in the note, so the file is found under another
// name too.
bool SaveNote::Find(const char* file_name, const std::vector<std::string>& folders, Content* found,
                    std::string* note_name) {
    const platform::FileId file = platform::identify_path(file_name);
    if (!file.valid) return false;
    // Of two cut-off saves of one file, the later one holds the newer work.
    int64_t newest = INT64_MIN;
    for (size_t i = 0; i < folders.size(); ++i) {
        bool seen = false;
        for (size_t j = 0; j < i; ++j) seen = seen || folders[j] == folders[i];
        if (seen) continue;
        for (const std::string& candidate : platform::names_in(folders[i], "~Nb", ".not")) {
            FILE* stream = platform::open_own_file(candidate.c_str());
            if (!stream) continue;
            std::string text;
            Content c;
            const bool mine = read_small(stream, &text) && parse_note(text, &c) &&
                              c.device == file.device && c.inode == file.inode &&
                              !platform::locked_elsewhere(stream);
            const int64_t written = platform::identify_open(stream).modified;
            std::fclose(stream);
            // On equal times the note met later wins.
            if (!mine || written < newest) continue;
            // The note goes before the work file once a rewrite is done: without its work
            // file it says nothing more.
            if (!platform::exists(c.work.c_str())) {
                // Only a note for this very file gets here, so those of other files are left
                // alone.
                std::remove(candidate.c_str());
                continue;
            }
            *found = c;
            *note_name = candidate;
            newest = written;
        }
    }
    return newest != INT64_MIN;
}

bool SaveNote::WorkIsWhole(const Content& note) {
    FILE* work = platform::open_own_file(note.work.c_str());
    if (!work) return false;
    const platform::FileId id = platform::identify_open(work);
    bool read = false;
    // The size is compared first to spare reading a file that cannot match. read comes last
    // because Checksum sets it.
    const bool whole = id.valid && id.size == note.size &&
                       Checksum(work, note.size, &read, note.older_sum) == note.checksum && read;
    std::fclose(work);
    return whole;
}

// Only reads the work file and leaves it and the note in place, so a run that is cut off can be
// started again from the same note.
int SaveNote::Finish(const Content& note) {
    FILE* work = platform::open_own_file(note.work.c_str());
    // An errno of 0 would look like success to the caller.
    if (!work) return errno ? errno : EIO;
    FILE* out = platform::open_user_file(note.file.c_str(), "rb+");
    const platform::FileId id = platform::identify_open(out);
    int error = 0;
    if (!out)
        error = errno;
    else if (id.device != note.device || id.inode != note.inode)
        error = ENOENT; // another file has taken the name since
    else if (!platform::reserve_space(out, note.size) || !platform::claim_space(out, note.size))
        error = errno;
    Buffer buffer;
    if (error == 0 && !buffer.bytes) error = ENOMEM;
    for (uint64_t at = 0; error == 0 && at < note.size;) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(buffer_size, note.size - at));
        if (platform::read_at(work, buffer.bytes, want, at) != want)
            error = EIO;
        else if (!platform::write_at(out, buffer.bytes, want, at))
            error = errno;
        at += want;
    }
    // Cuts off the old tail when the new content is shorter: 6 bytes over 10 leave 4 to drop. Only
    // after the sync may 0 be returned.
    if (error == 0 && (!platform::set_length(out, note.size) || !platform::sync(out)))
        error = errno;
    // A failing close can be the first sign of a lost write, but it does not hide an earlier
    // error.
    if (out && std::fclose(out) != 0 && error == 0) error = errno;
    std::fclose(work);
    return error;
}
