#pragma once

#include <cstddef>

// POSIX descriptors only.
namespace platform {

// Writes every byte to the descriptor: again after a signal, and after waiting where it
// would block. False when it refused a byte. Safe in a signal handler.
bool write_all(int fd, const void* data, size_t length);

} // namespace platform
