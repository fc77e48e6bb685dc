#pragma once

#include <csignal>
#include <cstdio>

// Files the user names (the edited file, clipboard files, print destinations).

// Opens like std::fopen with mode "rb", "rb+" or "wb", but never waits: a FIFO with
// nobody at its other end fails at once for writing (ENXIO) and opens at once for
// reading; whatever opens is then used with ordinary blocking reads and writes.
FILE* open_user_file(const char* name, const char* mode);

// Whether the stream is a pipe or a socket, which has no bytes at fixed offsets.
bool is_unseekable(FILE* stream);

// While it lives, a reader that went away fails a write with EPIPE instead of ending the
// program with SIGPIPE.
class BrokenPipeIgnored {
  public:
    BrokenPipeIgnored();
    ~BrokenPipeIgnored();
    BrokenPipeIgnored(const BrokenPipeIgnored&) = delete;
    BrokenPipeIgnored& operator=(const BrokenPipeIgnored&) = delete;

  private:
    struct sigaction old {};
};
