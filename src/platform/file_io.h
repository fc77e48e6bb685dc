#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// What the editor needs of the file system beyond the standard streams; one
// implementation per system.
namespace platform {

// Reads up to count bytes at offset, past the stream's buffer; fewer only at the end of
// the file or on an error. The stream's own position is left where it was.
size_t read_at(FILE* stream, void* buffer, size_t count, uint64_t offset);
// Writes all count bytes at offset, past the stream's buffer; false when any failed.
bool write_at(FILE* stream, const void* bytes, size_t count, uint64_t offset);
// Hands what the system holds for the stream's file to the disk; false on failure.
bool sync(FILE* stream);

// True when name is the file the stream has open, or a second name of it.
bool same_file(const char* name, FILE* stream);
// True when both names lead to one file.
bool same_file(const char* name, const char* other);
bool is_regular_file(const char* name);
bool is_regular_file(FILE* stream);
bool is_directory(FILE* stream);
// A pipe or a socket, which has no bytes at fixed offsets.
bool is_pipe(FILE* stream);

// Opens a file the user named (to edit, as a clipboard file, as a print destination) like
// std::fopen with "rb", "rb+" or "wb", but never waits: a FIFO with nobody at its other
// end fails at once for writing (ENXIO) and opens at once for reading; what opens is then
// read and written as usual.
FILE* open_user_file(const char* name, const char* mode);

// The same for a name the user did not give (the default clipboard file): a symbolic link
// in its place is never followed (ELOOP), not even a dangling one.
FILE* open_file_not_linked(const char* name, const char* mode);
// Whether the name may be opened as it is: true unless it is a symbolic link that must not
// be followed. One the user did not name never is; one the user typed is, except in a
// world-writable sticky folder (such as /tmp), where only a link of the user's own or of the
// folder's owner is, as the kernel's protected_symlinks rule has it whatever it is set to.
bool may_follow_link(const char* name, bool named_by_user);

// A destination opened for "wb" that is not a regular file (a FIFO, a device, a socket) is
// written without blocking: while it takes nothing, the check given to hold_write_wait is
// asked every 50 ms whether to give up (the user pressed Esc), and after the stall limit
// with nothing taken the write gives up by itself. Either way the write fails;
// write_given_up_by_user then tells which. Where writes cannot hang this way, no-ops.
void hold_write_wait(bool (*give_up)());
void release_write_wait();
struct WriteWaitHeld {
    explicit WriteWaitHeld(bool (*give_up)()) { hold_write_wait(give_up); }
    ~WriteWaitHeld() { release_write_wait(); }
    WriteWaitHeld(const WriteWaitHeld&) = delete;
    WriteWaitHeld& operator=(const WriteWaitHeld&) = delete;
};
bool write_given_up_by_user();
// Milliseconds a write may take nothing before it fails; 5000 unless set.
void set_write_stall_limit(int milliseconds);

// Between the two calls (they nest) a reader that went away fails a write with EPIPE
// instead of ending the program; where there is no such signal they do nothing.
void hold_broken_pipe();
void release_broken_pipe();
struct BrokenPipeHeld {
    BrokenPipeHeld() { hold_broken_pipe(); }
    ~BrokenPipeHeld() { release_broken_pipe(); }
    BrokenPipeHeld(const BrokenPipeHeld&) = delete;
    BrokenPipeHeld& operator=(const BrokenPipeHeld&) = delete;
};
// The size of the named file; false when it cannot be told.
bool file_size(const char* name, uint64_t* size);

// Creates name for reading and writing, in binary mode, failing when it exists already
// (errno EEXIST). Private to the user when asked: a work file holds the user's data.
FILE* create_new(const char* name, bool private_to_user);

// The blocks of a file whose last name goes (a rename over it, a removal) are freed then,
// which takes about half a second a GiB on a disk told of every block it frees. hold_file
// keeps the file a name leads to open, so that the name goes at once; release_later closes
// it on a thread of its own, which frees the blocks meanwhile. -1 when nothing is held.
int hold_file(const char* name);
void release_later(int held);
// std::remove, the blocks of a file freed by release_later.
int remove_file(const char* name);
// Returns once every file given to release_later is closed, its room on the disk back:
// before anything that needs room is written.
void wait_released();

// True when something, even a dangling link, has the name.
bool exists(const char* name);
// Makes a folder that only the user may enter; 0 when it is there afterwards.
int make_folder(const char* path);
// True when we run as the superuser and the nearest existing folder of the missing path
// belongs to another user (a HOME that sudo kept): what we made there, that user could
// not remove. False when the path exists, and where files have no such owners.
bool would_make_for_another_user(const char* path);

// A number that differs between processes running at once, for unique names.
unsigned process_number();

} // namespace platform

namespace platform {

// Puts bytes in place of the named file's contents so that a write failing half-way leaves
// the old contents (a sibling renamed over it); a name that is not a plain file, or whose
// directory takes no sibling, is written in place. Through a link to the file it names.
// 0 when done.
int replace_contents(const char* path, const uint8_t* bytes, size_t count);

} // namespace platform
