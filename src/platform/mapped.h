#pragma once

#include <cstddef>
#include <cstdint>

// A file's pages read in place: mapped read-only in windows as a reader moves through it.
// Where the system cannot map the file (not a regular file, no memory map), Usable is false
// and the reader goes through read calls instead.
class MappedFile {
  public:
    // Windows of window bytes (more where one read asks for more).
    MappedFile(int fd, uint64_t window);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    bool Usable() const { return usable; }
    // The size measured when the file was opened for mapping.
    uint64_t Size() const { return size; }
    // Bytes [offset, offset + count) in memory, count cut at the size into *got; null when
    // the window cannot be mapped (the reader then falls back for good).
    const uint8_t* View(uint64_t offset, size_t count, size_t* got);

  private:
    int fd;
    uint64_t window_size;
    bool usable = false;
    uint64_t size = 0;
    uint8_t* window = nullptr;
    uint64_t window_from = 0;
    size_t window_length = 0;
};

// While one lives, a SIGBUS from reading a mapped page that the file no longer has (another
// program shortened it) is caught, for the code run through Scan only; any other SIGBUS
// keeps its usual effect.
class MappedScanGuard {
  public:
    MappedScanGuard();
    ~MappedScanGuard();
    MappedScanGuard(const MappedScanGuard&) = delete;
    MappedScanGuard& operator=(const MappedScanGuard&) = delete;

    // Runs scan(context), which reads [from, from + length) of a mapping. False when a page
    // of that range was gone: the scan was cut short where it stood. The scan is left by a
    // jump from the signal handler, so it must not allocate, lock or hold anything that
    // needs undoing (no destructors run).
    bool Scan(const void* from, size_t length, void (*scan)(void* context), void* context);
};
