#pragma once

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "console/keyboard.h"
#include "support/editor_fixture.h"

namespace fileops {

// Marks [from, to] as the dispatcher's Shift marking would leave it.
inline void mark(HexEdit& ed, file_offset from, file_offset to) {
    ed.view.Mark(from, to);
}

// Answers the "File:" box with a new name: clears the field, types the name, Enter.
inline void answer_name(const std::string& name) {
    for (int i = 0; i < 40; ++i) memdev::queue_key(key::backspace);
    memdev::queue_text(name.c_str());
    memdev::queue_key(key::enter);
}

// Answers a count box with the digits and Enter.
inline void answer_count(const std::string& digits) {
    memdev::queue_text(digits.c_str());
    memdev::queue_key(key::enter);
}

// A box shown after a long copy: the copy takes one key per chunk, so keys that the box
// ignores go first, enough for every chunk.
inline void answer_after_copy(uint16_t key, int chunks = 16) {
    for (int i = 0; i < chunks; ++i) memdev::queue_key('z');
    memdev::queue_key(key);
}

inline std::vector<uint8_t> cut(std::vector<uint8_t> bytes, size_t from, size_t to) {
    bytes.erase(bytes.begin() + static_cast<long>(from), bytes.begin() + static_cast<long>(to) + 1);
    return bytes;
}

inline std::vector<uint8_t> slice(const std::vector<uint8_t>& bytes, size_t from, size_t to) {
    return {bytes.begin() + static_cast<long>(from), bytes.begin() + static_cast<long>(to) + 1};
}

inline std::vector<uint8_t> spliced(std::vector<uint8_t> bytes, size_t at,
                                    const std::vector<uint8_t>& piece) {
    bytes.insert(bytes.begin() + static_cast<long>(at), piece.begin(), piece.end());
    return bytes;
}

// Shortens the file as another program would, while the editor holds it open: a child
// process where there is fork, else a second handle of this one.
inline bool shrink_elsewhere(const std::string& path, uint64_t size) {
#ifdef _WIN32
    std::error_code error;
    std::filesystem::resize_file(path, size, error);
    return !error;
#else
    const pid_t pid = fork();
    if (pid == 0) _exit(truncate(path.c_str(), static_cast<off_t>(size)) == 0 ? 0 : 1);
    int status = -1;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
#endif
}

// Another process shortens the file at path to to bytes at the editor's at_check-th look for
// keys (between two blocks of a long job); at the next look (the box that follows) Enter is
// typed. For memdev::on_input_check.
struct Shortening {
    std::string path;
    uint64_t to;
    int checks = 0;
    int at_check;
};
inline void shorten_elsewhere(void* context) {
    Shortening* s = static_cast<Shortening*>(context);
    ++s->checks;
    if (s->checks == s->at_check + 1) memdev::queue_key(key::enter);
    if (s->checks != s->at_check) return;
    ASSERT_TRUE(shrink_elsewhere(s->path, s->to));
}

} // namespace fileops
