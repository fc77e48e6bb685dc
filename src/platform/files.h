#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// The file-system calls that keep the user's file whole through a save. One
// implementation per system.
namespace platform {

// Which file a name or an open stream is, how long it is, and when it last changed.
struct FileId {
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t size = 0;
    // Nanoseconds; the change time cannot be set back by a program.
    int64_t modified = 0;
    int64_t changed = 0;
    bool valid = false;
};

FileId identify_open(FILE* stream);
// Follows symbolic links, as opening the name does.
FileId identify_path(const char* name);
inline bool same_file(const FileId& a, const FileId& b) {
    return a.valid && b.valid && a.device == b.device && a.inode == b.inode;
}
// The same file, of the same size, not written or touched since.
inline bool same_state(const FileId& a, const FileId& b) {
    return same_file(a, b) && a.size == b.size && a.modified == b.modified &&
           a.changed == b.changed;
}

// Whether the finished work file may take the place of target in one rename: both on one
// file system, target a regular file with one link, and the work file given target's owner,
// group, mode and extended attributes (which this call does).
bool prepare_replace(FILE* work, const char* target);

enum class Replaced {
    done,
    not_here, // the rename was refused: rewrite in place instead
};
// Renames the work file, already synced to the disk, over target's real path (a symbolic
// link's target, not the link) and syncs that directory, so that the file is its old or its
// new content at every moment. *work is the open work file and goes on as the stream on
// the file that holds the content afterwards: where an open file cannot be renamed it is
// closed for the rename and that file (target when done, the work file when not) opened
// again for update, unbuffered; null when that opening failed.
// follow_link false: a symbolic link named target is itself replaced, never its target.
Replaced replace(FILE** work, const char* work_name, const char* target, bool follow_link = true);

// Makes room for size bytes in the file before any of them is written: reserved where the
// file system can, else checked against the free space; and within the file-size limit.
// errno tells why on false.
bool reserve_space(FILE* stream, uint64_t size);

// After reserve_space where the file system takes no reservation (ext2): the file's first
// size bytes are given real blocks by writing (zeros past the end, holes filled with zeros),
// so that another program filling the disk cannot stop the rewrite half-way. On failure
// the file has its old length and content again. errno tells why on false.
bool claim_space(FILE* stream, uint64_t size);

// Starts writing back the given range, so that a later sync has little left to wait for.
void start_writeback(FILE* stream, uint64_t offset, uint64_t length);
// The file is read from here on in order: the system may read far ahead.
void advise_sequential(FILE* stream);
// The range will not be read again soon: its clean pages may leave the cache, so that a long
// copy does not push out what the user's other programs keep there.
void drop_cached(FILE* stream, uint64_t offset, uint64_t length);

// Sets the file's length.
bool set_length(FILE* stream, uint64_t size);

// Where work files go when neither the current directory nor the file's own takes them.
const char* temp_folder();

// The folder part of a name: "" for a bare name (the current folder), the root itself for a
// name in the root.
std::string folder_of(const char* name);

} // namespace platform
