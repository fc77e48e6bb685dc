// The console's close, log-off and shut-down events. wine's console neither sends them
// (GenerateConsoleCtrlEvent takes only Ctrl+C and Ctrl+Break) nor turns a closed terminal
// into one, so the ending that the console device calls on them runs here on a thread of
// its own, as the console calls it, in a child process that it ends.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/file_io.h"
#include "platform/signals.h"

namespace {

constexpr int ended_as_the_system_ends = static_cast<int>(STATUS_CONTROL_C_EXIT);

// Fixed names: the child runs the test afresh and must find the parent's files.
std::string place(const char* name) {
    char folder[MAX_PATH + 1];
    GetTempPathA(MAX_PATH + 1, folder);
    return std::string(folder) + "nibla-ending-" + name;
}

std::string contents(const std::string& name) {
    FILE* f = std::fopen(name.c_str(), "rb");
    if (!f) return "<missing>";
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
    return text;
}

void put(const std::string& name, const std::string& text) {
    FILE* f = std::fopen(name.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

constexpr size_t pieces = 64;
constexpr size_t piece = 1024;

// In the child: a half-made work file open and named as the scratch file, a kept one named
// in the note, then the event on its own thread while the user's file is rewritten in place
// (held, or not) a piece at a time.
[[noreturn]] void rewrite_while_the_event_comes(bool held) {
    const std::string scratch = place("half.tmp");
    FILE* half = platform::create_new(scratch.c_str(), true);
    if (!half) std::exit(2);
    std::fputs("half made", half);
    std::fflush(half);
    platform::set_scratch_file(scratch.c_str());
    platform::set_end_note("Work can be recoverd in\nkept.tmp");
    if (held) platform::hold_end_signals();
    HANDLE coming = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread console([coming] {
        SetEvent(coming);
        platform::end_by_console_event(nullptr);
    });
    console.detach();
    WaitForSingleObject(coming, INFINITE);
    FILE* out = std::fopen(place("target.bin").c_str(), "rb+");
    if (!out) std::exit(3);
    const std::string fresh(piece, 'n');
    // Each piece gives the event's thread the processor: an ending that does not wait
    // cuts the rewrite off.
    for (size_t i = 0; i < pieces; ++i) {
        std::fwrite(fresh.data(), 1, fresh.size(), out);
        std::fflush(out);
        Sleep(2);
    }
    std::fclose(out);
    if (held) platform::release_end_signals();
    // The event ends the process from here on; a bound, not a timing.
    for (int i = 0; i < 600; ++i) Sleep(100);
    std::exit(0);
}

TEST(EndingEventDeathTest, AHeldRewriteRunsToItsEndAndTheHalfMadeFileGoes) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string target = place("target.bin");
    const std::string old_text(pieces * piece, 'o');
    put(target, old_text);
    DeleteFileA(place("half.tmp").c_str());
    EXPECT_EXIT(rewrite_while_the_event_comes(true),
                ::testing::ExitedWithCode(ended_as_the_system_ends), "recoverd in\nkept.tmp");
    const std::string now = contents(target);
    EXPECT_EQ(now.size(), pieces * piece);
    EXPECT_EQ(static_cast<size_t>(std::count(now.begin(), now.end(), 'n')), pieces * piece)
        << "the new file, whole: not cut off half-way";
    EXPECT_EQ(contents(place("half.tmp")), "<missing>") << "no stray work file";
    DeleteFileA(target.c_str());
}

} // namespace
