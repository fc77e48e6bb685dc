#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "editor/document/file_offset.h"

class Document;

// The second file of a comparison: opened once for reading, never written, read at offsets.
class ComparedFile {
  public:
    // Why a name cannot be compared with the edited file.
    enum class Refusal {
        none,
        same_file,  // the edited file itself, under this or another name
        directory,  // holds no bytes
        pipe,       // a FIFO or a socket: no bytes at fixed offsets
        unopened,   // could not be opened for reading (errno says why)
        unmeasured, // its size could not be told (errno says why)
    };

    ~ComparedFile();
    ComparedFile(const ComparedFile&) = delete;
    ComparedFile& operator=(const ComparedFile&) = delete;

    // Opens name to be compared with the document's file; null with *why set when it may
    // not be (errno kept for unopened and unmeasured).
    static std::unique_ptr<ComparedFile> Open(const char* name, const Document& first,
                                              Refusal* why);

    // The name as the user gave it.
    const std::string& Name() const { return name; }
    // Its size when it was opened: the comparison ends there.
    file_offset Size() const { return size; }
    // Reads up to count bytes at offset: fewer past its size or on a read error, which
    // Failed then tells of (errno says why).
    size_t ReadAt(file_offset offset, uint8_t* bytes, size_t count);
    bool Failed() const { return failed; }

  private:
    ComparedFile(std::string name, FILE* stream, file_offset size);

    std::string name;
    FILE* stream;
    file_offset size;
    bool failed = false;
};
