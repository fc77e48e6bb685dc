#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// A note beside the work file while a save rewrites the user's file in place: which file,
// which work file holds its complete new content, how long and with which checksum. It
// reaches the disk before the first byte of the file is rewritten and goes once the new
// content has; one found at the next open means the rewrite was cut off.
class SaveNote {
  public:
    struct Content {
        std::string file; // the user's file, full path
        uint64_t device = 0;
        uint64_t inode = 0;
        std::string work; // the work file, full path
        uint64_t size = 0;
        uint64_t checksum = 0;
        // A note of an earlier release: its checksum is of the older kind.
        bool older_sum = false;
    };

    SaveNote() = default;
    ~SaveNote();
    SaveNote(const SaveNote&) = delete;
    SaveNote& operator=(const SaveNote&) = delete;

    // Writes and syncs the note for work (synced already, size bytes) standing in for file.
    // False when no note could be made; the save then goes on as before there were notes.
    bool Write(const char* file_name, FILE* user_file, const char* work_name, FILE* work,
               uint64_t size);
    // The rewrite reached the disk, or never began: the note goes.
    void Drop();
    bool Held() const { return stream != nullptr; }

    // The note of a cut-off save of the named file, looked for in the folders given; false
    // when there is none. Notes whose work file is gone are removed.
    static bool Find(const char* file_name, const std::vector<std::string>& folders, Content* found,
                     std::string* note_name);
    // The work file still holds exactly what the note says.
    static bool WorkIsWhole(const Content& note);
    // Rewrites the user's file in place from the work file; 0 done, else an errno value.
    static int Finish(const Content& note);

    // The note's name for a work file's name.
    static std::string NameFor(const char* work_name);
    // The CRC-32 of the first size bytes of the stream; older: the sum earlier releases
    // wrote. A large stream is read in stretches at once (stretches 0: as many as pay) where
    // the library can join their CRCs; the value is the same.
    static uint64_t Checksum(FILE* stream, uint64_t size, bool* ok, bool older = false,
                             unsigned stretches = 0);

  private:
    FILE* stream = nullptr;
    std::string name;
};
