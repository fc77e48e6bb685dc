/*
 * Keeps a file's bookmarks in a vector sorted by offset and turns them into the stored text and
 * back. Lookups use binary search, so each change must keep the order and hold one bookmark per
 * offset; Set does this by inserting at the found place, and Follow by shifting all later marks
 * equally. Text and Parse must agree on the header, the order of the fields and the line ends.
 */
#include "editor/bookmarks/bookmarks.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

namespace {

// Parse compares the first line with this exactly, so changing it makes existing stores
// unreadable.
constexpr const char* store_header = "nibla32 bookmarks 1";

auto lower_bound(std::vector<Bookmark>& marks, file_offset offset) {
    return std::lower_bound(marks.begin(), marks.end(), offset,
                            [](const Bookmark& b, file_offset o) { return b.offset < o; });
}

// Notes are one line of printable text: anything else would end the line in the store.
std::string clean_note(const std::string& note) {
    std::string kept;
    for (char c : note) {
        // The limit counts bytes, not characters on the screen.
        if (kept.size() == Bookmarks::note_room) break;
        // Unsigned, so bytes from 0x80 up are kept; as negative chars they would pass the test
        // below and become spaces.
        const unsigned char u = static_cast<unsigned char>(c);
        kept.push_back(u < 0x20 || u == 0x7F ? ' ' : c);
    }
    return kept;
}

// Text after the last newline is not returned and *at stays in front of it, which is how Parse
// notices a cut-off store.
bool next_line(const std::string& text, size_t* at, std::string* line) {
    if (*at >= text.size()) return false;
    const size_t end = text.find('\n', *at);
    if (end == std::string::npos) return false;
    *line = text.substr(*at, end - *at);
    *at = end + 1;
    return true;
}

bool starts_with(const std::string& line, const char* prefix, std::string* rest) {
    const std::string p = prefix;
    if (line.compare(0, p.size(), p) != 0) return false;
    *rest = line.substr(p.size());
    return true;
}

} // namespace

const Bookmark* Bookmarks::Find(file_offset offset) const {
    auto it = std::lower_bound(marks.begin(), marks.end(), offset,
                               [](const Bookmark& b, file_offset o) { return b.offset < o; });
    // lower_bound gives the first mark at or after offset, so equality must still be checked. The
    // pointer goes into marks and holds until the list next changes.
    return it != marks.end() && it->offset == offset ? &*it : nullptr;
}

void Bookmarks::Set(file_offset offset, const std::string& note) {
    auto it = lower_bound(marks, offset);
    if (it != marks.end() && it->offset == offset)
        it->note = clean_note(note);
    else
        marks.insert(it, Bookmark{offset, clean_note(note)});
}

bool Bookmarks::Remove(file_offset offset) {
    auto it = lower_bound(marks, offset);
    if (it == marks.end() || it->offset != offset) return false;
    marks.erase(it);
    return true;
}

file_offset Bookmarks::NextAt(file_offset from) const {
    auto it = std::lower_bound(marks.begin(), marks.end(), from,
                               [](const Bookmark& b, file_offset o) { return b.offset < o; });
    return it == marks.end() ? UINT64_MAX : it->offset;
}

void Bookmarks::Follow(file_offset at, file_offset removed, file_offset added) {
    std::vector<Bookmark> moved;
    moved.reserve(marks.size());
    for (Bookmark& b : marks) {
        if (b.offset < at) {
            moved.push_back(std::move(b));
        } else if (b.offset - at >= removed) {
            // With at 100, removed 4 and added 1, a mark at 99 stays, 102 goes and 104 becomes
            // 101. With nothing removed, a mark at 100 itself moves up. Testing the distance from
            // at avoids a sum that could overflow.
            b.offset = b.offset - removed + added;
            moved.push_back(std::move(b));
        }
    }
    marks = std::move(moved);
}

std::string Bookmarks::Text(const std::string& real_path, uint64_t size, int64_t modified) const {
    std::string text = store_header;
    text += "\npath " + real_path + "\n";
    char line[64];
    // The longest case is 56 characters, with 20 for each number, so 64 bytes are enough.
    std::snprintf(line, sizeof line, "size %" PRIu64 "\nmodified %" PRId64 "\n", size, modified);
    text += line;
    for (const Bookmark& b : marks) {
        // Offsets are written in hexadecimal, unlike size and time; Parse reads them back in base
        // 16.
        std::snprintf(line, sizeof line, "%" PRIx64 " ", static_cast<uint64_t>(b.offset));
        text += line + b.note + "\n";
    }
    return text;
}

bool Bookmarks::Parse(const std::string& text, const std::string& real_path, uint64_t* size,
                      int64_t* modified) {
    size_t at = 0;
    std::string line, rest;
    if (!next_line(text, &at, &line) || line != store_header) return false;
    if (!next_line(text, &at, &line) || !starts_with(line, "path ", &rest) || rest != real_path)
        return false;
    if (!next_line(text, &at, &line) || !starts_with(line, "size ", &rest)) return false;
    char* end = nullptr;
    *size = std::strtoull(rest.c_str(), &end, 10);
    // strtoull stops at the first character it cannot use, so anything left at end is not a plain
    // number. An empty field would otherwise pass as 0.
    if (rest.empty() || *end) return false;
    if (!next_line(text, &at, &line) || !starts_with(line, "modified ", &rest)) return false;
    *modified = std::strtoll(rest.c_str(), &end, 10);
    if (rest.empty() || *end) return false;
    std::vector<Bookmark> read;
    while (next_line(text, &at, &line)) {
        // The first space divides offset and note, and later ones belong to the note: "1f my note"
        // is offset 31 with "my note". Text writes the space even for an empty note, so a line
        // without one is refused.
        const size_t space = line.find(' ');
        if (space == 0 || space == std::string::npos) return false;
        const std::string digits = line.substr(0, space);
        const uint64_t offset = std::strtoull(digits.c_str(), &end, 16);
        if (*end) return false;
        read.push_back(Bookmark{offset, clean_note(line.substr(space + 1))});
    }
    // A last line without its end is a store cut short.
    if (at != text.size()) return false;
    // The old bookmarks are dropped only after the whole text has passed. Going through Set sorts
    // the lines and lets the later of two equal offsets win.
    marks.clear();
    for (const Bookmark& b : read) Set(b.offset, b.note);
    return true;
}
