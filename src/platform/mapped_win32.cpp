#include "platform/mapped.h"

// Searches read through the file here: no file is mapped, so readers take their fallback.

MappedFile::MappedFile(int file, uint64_t window) : fd(file), window_size(window) {}

MappedFile::~MappedFile() = default;

const uint8_t* MappedFile::View(uint64_t, size_t, size_t* got) {
    *got = 0;
    return nullptr;
}

MappedScanGuard::MappedScanGuard() = default;

MappedScanGuard::~MappedScanGuard() = default;

bool MappedScanGuard::Scan(const void*, size_t, void (*scan)(void* context), void* context) {
    scan(context);
    return true;
}
