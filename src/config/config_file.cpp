#include "config/config_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/attributes.h"

namespace {

constexpr char magic[] = "ATTRS:";
constexpr size_t magic_length = 6;

char* copy_of(const char* text, size_t length, size_t extra) {
    char* copy = static_cast<char*>(std::malloc(length + extra + 1));
    if (!copy) return nullptr;
    std::memcpy(copy, text, length);
    copy[length] = 0;
    return copy;
}

// The path the system reports for the running program, or null.
char* reported_executable() {
    static const char* const links[] = {"/proc/self/exe", "/proc/curproc/exe",
                                        "/proc/curproc/file"};
    for (const char* link : links) {
        size_t size = 256;
        for (;;) {
            char* buffer = static_cast<char*>(std::malloc(size));
            if (!buffer) return nullptr;
            ssize_t n = readlink(link, buffer, size);
            if (n < 0) {
                std::free(buffer);
                break;
            }
            if (static_cast<size_t>(n) < size) {
                buffer[n] = 0;
                return buffer;
            }
            std::free(buffer);
            size *= 2;
        }
    }
    return nullptr;
}

bool is_executable_file(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISREG(st.st_mode) && access(path, X_OK) == 0;
}

// Where the shell found a name given without a directory: the first match along PATH.
char* search_path(const char* name) {
    const char* path = std::getenv("PATH");
    if (!path) return nullptr;
    size_t name_length = std::strlen(name);
    for (const char* p = path;;) {
        const char* end = std::strchr(p, ':');
        size_t dir_length = end ? static_cast<size_t>(end - p) : std::strlen(p);
        // An empty entry is the current directory.
        const char* dir = dir_length ? p : ".";
        size_t used = dir_length ? dir_length : 1;
        char* candidate = copy_of(dir, used, 1 + name_length);
        if (!candidate) return nullptr;
        candidate[used] = '/';
        std::memcpy(candidate + used + 1, name, name_length + 1);
        if (is_executable_file(candidate)) return candidate;
        std::free(candidate);
        if (!end) return nullptr;
        p = end + 1;
    }
}

// The program's own path with its last three characters replaced by "cfg". A POSIX
// program has no ".exe", so a name without a '.' gets ".cfg" appended instead, and so
// does a name that already ends in "cfg", which would otherwise name the program itself.
char* config_name_for(const char* program) {
    size_t n = std::strlen(program);
    const char* last = std::strrchr(program, '/');
    const char* base = last ? last + 1 : program;
    size_t base_length = std::strlen(base);
    if (base_length == 0) return nullptr;
    char* name = copy_of(program, n, 4);
    if (!name) return nullptr;
    bool replace =
        std::strchr(base, '.') && base_length >= 3 && std::strcmp(program + n - 3, "cfg") != 0;
    if (replace)
        std::memcpy(name + n - 3, "cfg", 4);
    else
        std::memcpy(name + n, ".cfg", 5);
    return name;
}

int write_all(int fd, const uint8_t* bytes, size_t count) {
    while (count > 0) {
        ssize_t n = write(fd, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return -1;
        bytes += n;
        count -= static_cast<size_t>(n);
    }
    return 0;
}

int write_in_place(const char* path, const uint8_t* block) {
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) return -1;
    int result = write_all(fd, block, attr::block_size);
    struct stat st;
    if (result == 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && fsync(fd) != 0) result = -1;
    if (close(fd) != 0) result = -1;
    return result;
}

// Writes a sibling file and renames it over the old one, so that a write that fails
// half-way leaves the earlier colours on disk.
int write_by_rename(const char* path, const uint8_t* block, const struct stat* old) {
    size_t n = std::strlen(path);
    char* temp = copy_of(path, n, 7);
    if (!temp) return -1;
    std::memcpy(temp + n, ".XXXXXX", 8);
    int fd = mkstemp(temp);
    if (fd < 0) {
        std::free(temp);
        return 1;
    }
    mode_t mode;
    if (old) {
        mode = old->st_mode & 07777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    fchmod(fd, mode);
    int result = write_all(fd, block, attr::block_size);
    if (result == 0 && fsync(fd) != 0) result = -1;
    if (close(fd) != 0) result = -1;
    if (result == 0 && rename(temp, path) != 0) result = -1;
    if (result != 0) unlink(temp);
    std::free(temp);
    return result;
}

} // namespace

char* config_path_for(const char* program_path) {
    if (program_path && std::strchr(program_path, '/')) return config_name_for(program_path);
    char* program = reported_executable();
    if (!program && program_path && *program_path) program = search_path(program_path);
    if (!program) return nullptr;
    char* name = config_name_for(program);
    std::free(program);
    return name;
}

void read_attribute_file(const char* path, uint8_t* block) {
    if (!path) return;
    FILE* file = std::fopen(path, "rb");
    if (!file) return;
    uint8_t buffer[attr::block_size] = {};
    size_t got = std::fread(buffer, 1, sizeof buffer, file);
    std::fclose(file);
    if (got >= magic_length && std::memcmp(buffer, magic, magic_length) == 0)
        std::memcpy(block, buffer, sizeof buffer);
}

int write_attribute_file(const char* path, const uint8_t* block) {
    if (!path || !*path) return -1;
    // Through a link to the file it names, so the link stays.
    char* resolved = realpath(path, nullptr);
    const char* target = resolved ? resolved : path;
    struct stat st;
    bool exists = stat(target, &st) == 0;
    int result = 1;
    if (!exists || S_ISREG(st.st_mode))
        result = write_by_rename(target, block, exists ? &st : nullptr);
    // No sibling could be made (or the name is a device): write the file itself.
    if (result > 0) result = write_in_place(target, block);
    std::free(resolved);
    return result;
}
