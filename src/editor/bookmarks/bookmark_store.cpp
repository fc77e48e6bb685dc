/*
 * Finds where a file's bookmarks are kept and reads and writes that text. bookmark_real_path
 * resolves the file's name, and bookmark_store_path hashes the result into a name in the state
 * folder; an empty string from either means there is no place to store. store_bookmark_text makes
 * the folders, writes a staged file beside the store and renames it over the old one, so a reader
 * finds the old text or the new one, not a half-written mix.
 */
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "editor/bookmarks/bookmarks.h"
#include "platform/file_io.h"
#include "platform/files.h"
#include "platform/process.h"

namespace {

#ifdef _WIN32
constexpr char separator = '\\';
// Accepts a path with a colon in second place, such as C:\Users; a missing variable arrives here
// as null and is refused.
bool is_absolute(const char* path) {
    return path && path[0] && path[1] == ':';
}
#else
constexpr char separator = '/';
bool is_absolute(const char* path) {
    return path && path[0] == '/';
}
#endif

// The folder the bookmarks of every file go in; "" when none is known.
std::string state_folder() {
#ifdef _WIN32
    const char* local = std::getenv("LOCALAPPDATA");
    return is_absolute(local) ? std::string(local) + "\\nibla32" : std::string();
#else
    // A relative XDG_STATE_HOME is ignored, as the base directory rules say.
    const char* state_home = std::getenv("XDG_STATE_HOME");
    if (is_absolute(state_home)) return std::string(state_home) + "/nibla32";
    const char* home = std::getenv("HOME");
    std::string folder;
    if (is_absolute(home)) {
        folder = std::string(home) + "/.local/state/nibla32";
    } else if (char* account_home = platform::home_folder()) {
        if (is_absolute(account_home)) folder = std::string(account_home) + "/.local/state/nibla32";
        // The string from home_folder belongs to this function and is freed whether it was used or
        // not.
        std::free(account_home);
    }
    return folder;
#endif
}

// Each missing folder of path from the top down, private to the user.
bool make_folders(const std::string& path) {
#ifdef _WIN32
    const size_t first = 3; // past "C:\"
#else
    // Past the leading slash, so no empty name is tried. For /home/u/.local the loop makes /home,
    // /home/u and /home/u/.local, and make_folder must return 0 for those already there.
    const size_t first = 1;
#endif
    for (size_t i = first; i <= path.size(); ++i)
        if ((i == path.size() || path[i] == separator) &&
            platform::make_folder(path.substr(0, i).c_str()) != 0)
            return false;
    return true;
}

} // namespace

std::string bookmark_real_path(const char* name) {
    std::error_code error;
    // The error_code form does not throw for a file that is missing or cannot be reached; the name
    // then comes back empty.
    const std::filesystem::path real = std::filesystem::canonical(name, error);
    return error ? std::string() : real.string();
}

std::string bookmark_store_path(const std::string& real_path) {
    const std::string folder = state_folder();
    if (folder.empty() || real_path.empty()) return {};
    // FNV-1a: a short stable name; the path inside the store tells two files apart.
    uint64_t hash = 0xcbf29ce484222325u;
    // The bytes must be unsigned, or those from 0x80 up would spread their sign over the whole
    // hash. The product wraps at 64 bits, as FNV-1a intends.
    for (unsigned char c : real_path) hash = (hash ^ c) * 0x100000001b3u;
    // Holds the separator, 16 hex digits, ".bookmarks" and the closing zero: 28 bytes.
    char name[40];
    std::snprintf(name, sizeof name, "%c%016llx.bookmarks", separator,
                  static_cast<unsigned long long>(hash));
    return folder + name;
}

bool read_bookmark_text(const std::string& path, std::string* text) {
    if (path.empty() || !platform::is_regular_file(path.c_str())) return false;
    FILE* stream = std::fopen(path.c_str(), "rb");
    if (!stream) return false;
    text->clear();
    char block[4096];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, stream)) > 0) text->append(block, n);
    // fread returns 0 at the end and on an error alike; ferror tells a complete text from a broken
    // one.
    const bool read = !std::ferror(stream);
    std::fclose(stream);
    return read;
}

StoreResult store_bookmark_text(const std::string& path, const std::string& text) {
    if (path.empty()) return StoreResult::failed;
    const std::string folder = path.substr(0, path.rfind(separator));
    // The user check comes first, so no folder is made when it refuses.
    if (platform::would_make_for_another_user(folder.c_str()) || !make_folders(folder))
        return StoreResult::failed;
    std::string staged;
    FILE* stream = nullptr;
    for (int i = 0; i < 100 && !stream; ++i) {
        staged = path + ".new" + std::to_string(i);
        stream = platform::create_new(staged.c_str(), true);
        // A name already taken moves on to the next, from .new0 to .new99; any other error would
        // hit the next name too.
        if (!stream && errno != EEXIST) return StoreResult::failed;
    }
    if (!stream) return StoreResult::failed;
    bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    // The call stands left of && so that it runs even after a failed step; fclose above all must
    // run, or the stream would leak.
    written = std::fflush(stream) == 0 && written;
    written = platform::sync(stream) && written;
    written = std::fclose(stream) == 0 && written;
    std::error_code error;
    // Reached with a fully written and closed file; rename replaces an existing store in one step.
    if (written) std::filesystem::rename(staged, path, error);
    if (!written || error) {
        // Leaves no staged file behind, so its number is free for the next store.
        std::remove(staged.c_str());
        return StoreResult::failed;
    }
    return StoreResult::stored;
}
