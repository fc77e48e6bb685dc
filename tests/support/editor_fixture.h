#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "editor/hexedit.h"
#include "support/memory_device.h"

// A fresh temporary directory that is the current directory while it lives.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return dir; }
    // Full path of a file in it.
    std::string file(const std::string& name) const { return dir + "/" + name; }

  private:
    std::string dir;
    std::string previous;
    bool made = false;
};

// Sets the environment variable, or removes it when value is null.
void set_env(const char* name, const char* value);

// Sets an environment variable (unsets it for null) while it lives.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    std::string name;
    std::string old;
    bool was_set;
};

void write_file(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> read_file(const std::string& path);
bool file_exists(const std::string& path);
// Names in the directory that look like work files ("~Nb....tmp").
std::vector<std::string> work_files_in(const std::string& dir);
// n bytes where byte i is (i * 7 + i / 251) & 0xFF: varied, and different per chunk.
std::vector<uint8_t> pattern_bytes(size_t n);

// A clock for the copies that moves on by their whole poll interval at every look: keys are
// looked at after every chunk, so a test says after which chunk Esc is taken.
uint64_t keys_due_every_chunk();

// An editor on the memory console, started on a real file in a temporary directory.
class EditorTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the file, resets the device to cols x rows, opens it (OpenFile) and starts
    // the editor (Start). Returns Start's result.
    int Open(const std::vector<uint8_t>& bytes, int cols = 80, int rows = 25,
             const std::string& name = "data.bin");
    // The same for a file already made in the directory.
    int OpenExisting(const std::string& name, int cols = 80, int rows = 25);
    // Queues the key, takes it through the keyboard, dispatches it and draws the page as the
    // main loop does; returns the dispatch result.
    int Press(uint16_t code, uint32_t control = 0);
    // Presses each key in turn; returns the last dispatch result.
    int Keys(std::initializer_list<uint16_t> codes);
    // Queues keys the next command will read (answers to its boxes).
    void Answer(std::initializer_list<uint16_t> codes) { memdev::queue_keys(codes); }
    std::vector<uint8_t> Disk() const { return read_file(path); }
    // The grid as the user sees it now.
    memdev::Frame Screen() const { return memdev::grid(); }
    // The status text (28 characters, more where the offset fields widen) of the status row.
    std::string Status(int width = 28) const;

    std::unique_ptr<TempDir> dir;
    std::unique_ptr<HexEdit> ed;
    std::string path;
};
