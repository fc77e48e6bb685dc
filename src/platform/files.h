#pragma once

#include <cstddef>
#include <cstdint>

// The file-system calls that keep the user's file safe. One implementation per system.
namespace platform {

// Which file a name or an open file is, and how long it is.
struct FileId {
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t size = 0;
    bool valid = false;
};

FileId identify_open(int fd);
// Follows symbolic links, as opening the name does.
FileId identify_path(const char* name);
inline bool same_file(const FileId& a, const FileId& b) {
    return a.valid && b.valid && a.device == b.device && a.inode == b.inode;
}

// Creates a new, empty work file that only its owner can read, named "~Nb" with four hex
// digits and ".tmp": in the current directory, else beside the file named near (may be
// null), else in $TMPDIR (or /tmp). Every free name of a directory is tried before the next
// directory. The name, as it opens from the current directory, goes into name; returns the
// open descriptor, or -1 with the last candidate in name.
int create_work_file(char* name, size_t name_size, const char* near);

// Whether the finished work file may take the place of target in one rename: both on one
// file system, target a regular file with one link, and the work file given target's owner,
// group, mode and extended attributes (which this call does).
bool prepare_replace(int work_fd, const char* target);

enum class Replaced {
    done,
    not_here, // the rename was refused: rewrite in place instead
};
// Renames the work file, already flushed to the disk, over target's real path (a symbolic
// link's target, not the link) and flushes that directory, so the file is always its old or
// its new content.
Replaced replace(const char* work_name, const char* target);

// Makes room for size bytes in the open file before any of them is written: reserved where
// the file system can, else checked against the free space and the file-size limit.
// errno tells why on false.
bool reserve_space(int fd, uint64_t size);

// Starts writing back the given range, so that a later flush has little left to wait for.
void start_writeback(int fd, uint64_t offset, uint64_t length);

void close_descriptor(int fd);
// Writes the file's data through to the disk.
bool flush_to_disk(int fd);
// Sets the file's length.
bool set_length(int fd, uint64_t size);

} // namespace platform
