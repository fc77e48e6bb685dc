/*
 * Gives each test a private directory, an editor on the memory console and helpers for real files.
 * SetUp resets the device and enters the directory, Open or OpenExisting then builds the editor,
 * and Press feeds it one key at a time. Answers for boxes must be queued before the key that opens
 * them, because Press returns only when the command has ended. TearDown takes things apart in the
 * reverse order, with the directory last.
 */
#include "support/editor_fixture.h"

#include "editor/document/chunk_copy.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#include "config/attributes.h"
#include "console/keyboard.h"

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::error_code error;
    const fs::path base = fs::temp_directory_path(error);
    std::random_device seed;
    std::minstd_rand random(seed());
    // create_directory gives false for a name that exists, so a directory of another test process
    // is not taken over and the next random name is tried.
    for (int i = 0; i < 100 && dir.empty(); ++i) {
        const fs::path candidate = base / ("nibla-test-" + std::to_string(random() % 1000000));
        if (fs::create_directory(candidate, error)) dir = candidate.generic_string();
    }
    EXPECT_FALSE(dir.empty()) << "no temporary directory";
    made = !dir.empty();
    // The test can go on in the shared folder after the failure is reported. made stays false,
    // which keeps the destructor from deleting that folder.
    if (!made) dir = base.generic_string();
    // Read before the change below, since the destructor goes back to it.
    previous = fs::current_path(error).generic_string();
    fs::current_path(dir, error);
    EXPECT_FALSE(error) << dir;
}

TempDir::~TempDir() {
    std::error_code error;
    // Leave the directory first, because Windows does not remove one that is in use as the current
    // directory.
    fs::current_path(previous, error);
    if (error) std::perror("chdir");
    if (!made) return; // never the shared temporary folder itself
    // Whatever a test left, however deep and whatever its modes: folders closed to their
    // owner are opened first, so that they can be emptied.
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, error);
    for (auto it = fs::recursive_directory_iterator(
             dir, fs::directory_options::skip_permission_denied, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        // The folder is opened before the iterator steps into it. Links are passed over because
        // permissions follows them and would change a target outside the directory.
        if (it->is_directory(error) && !it->is_symlink(error))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
        // A failure on one entry must not end the walk, whose condition tests the same variable.
        error.clear();
    }
    fs::remove_all(dir, error);
    if (error) std::fprintf(stderr, "cannot remove %s: %s\n", dir.c_str(), error.message().c_str());
}

void set_env(const char* name, const char* value) {
#ifdef _WIN32
    // On Windows an empty value removes the variable.
    _putenv_s(name, value ? value : "");
#else
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
#endif
}

ScopedEnv::ScopedEnv(const char* n, const char* value) : name(n) {
    const char* was = std::getenv(n);
    was_set = was != nullptr;
    // Copied before set_env, which may invalidate the text getenv returned. was_set keeps a
    // variable that was empty apart from one that was not set.
    if (was) old = was;
    set_env(n, value);
}

ScopedEnv::~ScopedEnv() {
    set_env(name.c_str(), was_set ? old.c_str() : nullptr);
}

// A failed ASSERT returns from this function only. The caller runs on, with the failure recorded.
void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    if (!bytes.empty()) {
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    }
    // Buffered bytes may reach the disk only here, so a write error can first show at the close.
    ASSERT_EQ(std::fclose(f), 0);
}

// A file that cannot be opened gives an empty result, the same as an empty file. Use file_exists
// where the difference matters.
std::vector<uint8_t> read_file(const std::string& path) {
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return bytes;
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    return bytes;
}

bool file_exists(const std::string& path) {
    std::error_code error;
    return fs::exists(path, error);
}

// Gives bare names in no fixed order, and an empty list when the directory cannot be read. To open
// one, stand in that directory or put its path in front.
std::vector<std::string> work_files_in(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(dir, error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() == 11 && name.compare(0, 3, "~Nb") == 0 && name.compare(7, 4, ".tmp") == 0)
            names.push_back(name);
    }
    return names;
}

std::vector<uint8_t> pattern_bytes(size_t n) {
    std::vector<uint8_t> bytes(n);
    // i * 7 alone repeats after 256 bytes. The i / 251 term shifts it: byte 0 is 0, while byte 256
    // is 1792 + 1, which leaves 1.
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

void EditorTest::SetUp() {
    reset_attribute_block();
    memdev::reset();
    dir = std::make_unique<TempDir>();
}

void EditorTest::TearDown() {
    if (ed && ed->console_taken) ed->RestoreConsole();
    ed.reset();
    memdev::reset();
    EXPECT_EQ(memdev::starved(), 0);
    dir.reset();
}

int EditorTest::Open(const std::vector<uint8_t>& bytes, int cols, int rows,
                     const std::string& name) {
    write_file(dir->file(name), bytes);
    return OpenExisting(name, cols, rows);
}

uint64_t keys_due_every_chunk() {
    // Shared by all editors in the process and not reset, so the clock does not go back between
    // tests.
    static uint64_t now = 0;
    return now += ChunkCopy::poll_interval;
}

// The device is reset before the editor exists, so that it starts at the requested size. The
// document gets the bare name, found through the current directory, while path keeps the full one
// for Disk.
int EditorTest::OpenExisting(const std::string& name, int cols, int rows) {
    memdev::reset(cols, rows);
    path = dir->file(name);
    ed = std::make_unique<HexEdit>();
    ed->milliseconds = keys_due_every_chunk;
    ed->Doc().SetName(name.c_str());
    // Keeps a failed open apart from a start result of 0, so a test that expects 0 stops here.
    if (ed->OpenFile() == OpenResult::failed) return -100;
    return ed->Start();
}

int EditorTest::Press(uint16_t code, uint32_t control) {
    static keyboard keys;
    // Straight into the ring, ahead of any answers queued for the boxes it opens.
    KeyEvent event{true, 0, 0, 0, control};
    // A code with a low byte is a character, otherwise the high byte is a scan code: 0x001B gives
    // ch 0x1B and 0x5200 gives scan 0x52.
    if (code & 0xFF)
        event.ch = static_cast<uint8_t>(code & 0xFF);
    else
        event.scan = static_cast<uint16_t>(code >> 8);
    the_keyboard().accept(event);
    Key key = keys.get_key();
    // Dispatch runs the command to its end, and its boxes read the keys queued by Answer.
    const int result = static_cast<int>(ed->Dispatch(&key));
    // As the main loop draws the page before its next wait.
    ed->Render();
    return result;
}

int EditorTest::Keys(std::initializer_list<uint16_t> codes) {
    int result = 0;
    for (uint16_t c : codes) result = Press(c);
    return result;
}

std::string EditorTest::Status(int width) const {
    memdev::Frame f = memdev::grid();
    return f.text(f.rows - 1, 0, width);
}
