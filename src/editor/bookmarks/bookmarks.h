#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "editor/document/file_offset.h"

// A marked byte of the file and the user's note on it.
struct Bookmark {
    file_offset offset = 0;
    std::string note;
};

// The file's bookmarks in offset order, one per offset, and how they are kept on disk.
class Bookmarks {
  public:
    static constexpr size_t note_room = 60;

    const std::vector<Bookmark>& All() const { return marks; }
    bool Empty() const { return marks.empty(); }
    // The bookmark at offset, or null.
    const Bookmark* Find(file_offset offset) const;
    // Sets or replaces the bookmark at offset; the note is cut to note_room characters.
    void Set(file_offset offset, const std::string& note);
    bool Remove(file_offset offset);
    void Clear() { marks.clear(); }
    // The first bookmark at or after from; UINT64_MAX when none. For drawing a page.
    file_offset NextAt(file_offset from) const;
    // The bytes [at, at + removed) were taken out and added bytes put in their place: the
    // bookmarks after them move, the ones on removed bytes go.
    void Follow(file_offset at, file_offset removed, file_offset added);

    // The text kept on disk: the file's real path, its size and modification time when the
    // bookmarks were stored, then one line per bookmark.
    std::string Text(const std::string& real_path, uint64_t size, int64_t modified) const;
    // Reads what Text wrote for real_path; false when it is not such a text, or another
    // file's. size and modified: as stored.
    bool Parse(const std::string& text, const std::string& real_path, uint64_t* size,
               int64_t* modified);

  private:
    std::vector<Bookmark> marks;
};

// Where the bookmarks of the file at real_path are kept: a name in the state folder made
// from the path; "" when there is no state folder to name.
std::string bookmark_store_path(const std::string& real_path);
// The file's full path with links resolved; "" when it cannot be told.
std::string bookmark_real_path(const char* name);

enum class StoreResult { stored, failed };
// Writes text to path through a new file beside it that then takes its place; every write
// checked, the old store kept whole when one fails. The folders are made as needed.
StoreResult store_bookmark_text(const std::string& path, const std::string& text);
// The store's text; false when there is none or it cannot be read.
bool read_bookmark_text(const std::string& path, std::string* text);
