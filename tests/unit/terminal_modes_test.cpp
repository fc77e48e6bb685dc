#include <gtest/gtest.h>

#include <string>

#include "console/posix_keys.h"
#include "console/terminal_modes.h"

namespace {

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

void feed(posix_keys::Decoder& d, const std::string& bytes) {
    d.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

TEST(TerminalModes, TakeOverAsksFirstThenSetsAndEndsWithDeviceAttributes) {
    term_modes::Modes modes;
    std::string text = modes.take_over(term_modes::Capabilities{});
    EXPECT_EQ(text.rfind("\x1b[?1049h", 0), 0u) << testing::PrintToString(text);
    for (const char* query : {"\x1b[?1$p", "\x1b[?1036$p", "\x1b[?2026$p", "\x1b[?u"})
        EXPECT_LT(text.find(query), text.find("\x1b[?1h\x1b=")) << query;
    // modifyOtherKeys waits for the answers: a terminal that answers no query is not asked.
    EXPECT_FALSE(has(text, "\x1b[>4"));
    EXPECT_EQ(text.substr(text.size() - 3), "\x1b[c");
}

TEST(TerminalModes, WithoutAnswersOnlyWhatWasSetIsUndone) {
    term_modes::Modes modes;
    modes.take_over(term_modes::Capabilities{});
    posix_keys::Decoder d;
    feed(d, "\x1b[?62;22c");
    EXPECT_EQ(modes.answers(d), "");
    std::string back = modes.give_back();
    EXPECT_EQ(back, "\x18\x1b[0m\x1b[0 q\x1b[?25h\x1b[?1l\x1b>\x1b[?1049l")
        << testing::PrintToString(back);
    EXPECT_FALSE(modes.sync_output());
}

TEST(TerminalModes, ReportedModesAreSetOnceAndUndone) {
    term_modes::Modes modes;
    modes.take_over(term_modes::Capabilities{});
    posix_keys::Decoder d;
    feed(d, "\x1b[?1;2$y\x1b[?1036;2$y\x1b[?2026;2$y\x1b[?0u\x1b[?62c");
    EXPECT_EQ(modes.answers(d), "\x1b[?1036h\x1b[>1u");
    EXPECT_EQ(modes.answers(d), "");
    EXPECT_TRUE(modes.sync_output());
    std::string back = modes.give_back();
    EXPECT_TRUE(has(back, "\x1b[?2026l"));
    EXPECT_TRUE(has(back, "\x1b[?1036l"));
    EXPECT_TRUE(has(back, "\x1b[?1l\x1b>"));
    // Popped on the alternate screen it was pushed on.
    EXPECT_LT(back.find("\x1b[<u"), back.find("\x1b[?1049l"));
}

TEST(TerminalModes, ModifyOtherKeysWhereTheTerminalAnswersQueriesOrIsTmux) {
    term_modes::Modes modes;
    modes.take_over(term_modes::Capabilities{});
    posix_keys::Decoder d;
    feed(d, "\x1b[?1;2$y\x1b[?1036;1$y");
    EXPECT_EQ(modes.answers(d), "");
    feed(d, "\x1b[?2026;0$y\x1b[?64;1c");
    EXPECT_EQ(modes.answers(d), "\x1b[>4;2m");
    EXPECT_EQ(modes.answers(d), "");
    EXPECT_TRUE(has(modes.give_back(), "\x1b[>4m"));

    term_modes::Capabilities tmux;
    tmux.multiplexer = true;
    EXPECT_TRUE(has(modes.take_over(tmux), "\x1b[>4;2m"));
    posix_keys::Decoder quiet;
    feed(quiet, "\x1b[?1;2c");
    EXPECT_EQ(modes.answers(quiet), "");
    EXPECT_TRUE(has(modes.give_back(), "\x1b[>4m"));
}

TEST(TerminalModes, ModesTheShellLeftSetStaySet) {
    term_modes::Modes modes;
    modes.take_over(term_modes::Capabilities{});
    posix_keys::Decoder d;
    feed(d, "\x1b[?1;1$y\x1b[?1036;1$y\x1b[?2026;0$y");
    EXPECT_EQ(modes.answers(d), "");
    std::string back = modes.give_back();
    EXPECT_FALSE(has(back, "1036")) << testing::PrintToString(back);
    EXPECT_FALSE(has(back, "\x1b[?1l"));
    EXPECT_FALSE(has(back, "2026"));
    EXPECT_FALSE(modes.sync_output());
}

TEST(TerminalModes, CapabilitiesDecideWhatIsSent) {
    term_modes::Capabilities plain;
    plain.alternate_screen = false;
    plain.keypad_mode = false;
    term_modes::Modes modes;
    std::string text = modes.take_over(plain);
    EXPECT_FALSE(has(text, "1049"));
    EXPECT_FALSE(has(text, "\x1b[?1h"));
    std::string back = modes.give_back();
    EXPECT_FALSE(has(back, "1049"));
    EXPECT_FALSE(has(back, "\x1b[?1l"));
    // Drawn on the normal screen, which is cleared at the end.
    EXPECT_EQ(back.substr(back.size() - 7), "\x1b[H\x1b[2J");

    term_modes::Capabilities linux_console;
    linux_console.linux_console = true;
    linux_console.keypad_mode = false;
    text = modes.take_over(linux_console);
    EXPECT_EQ(text, "\x1b[?1049h\x1b[c");
    EXPECT_EQ(modes.give_back(), "\x18\x1b[0m\x1b[?25h\x1b[?1049l");
}

TEST(TerminalModes, ASecondTakeOverActsOnTheKnownAnswersAgain) {
    term_modes::Modes modes;
    posix_keys::Decoder d;
    modes.take_over(term_modes::Capabilities{});
    feed(d, "\x1b[?1036;2$y\x1b[?1u");
    EXPECT_EQ(modes.answers(d), "\x1b[?1036h\x1b[>1u");
    // Resumed after a stop: the modes were undone and are set again.
    modes.take_over(term_modes::Capabilities{});
    EXPECT_FALSE(has(modes.give_back(), "\x1b[<u"));
    EXPECT_EQ(modes.answers(d), "\x1b[?1036h\x1b[>1u");
    EXPECT_TRUE(has(modes.give_back(), "\x1b[<u"));
}

} // namespace

namespace {

// The mouse is asked for only where wanted, and the give-back turns it off again, after
// the cut-off guard and before the alternate screen is left.
TEST(TerminalModes, TheMouseIsAskedForAndTurnedOffAgain) {
    term_modes::Capabilities caps;
    caps.mouse = true;
    term_modes::Modes modes;
    const std::string text = modes.take_over(caps);
    EXPECT_TRUE(has(text, "\x1b[?1002h\x1b[?1006h")) << testing::PrintToString(text);
    const std::string back = modes.give_back();
    const size_t off = back.find("\x1b[?1006l\x1b[?1002l");
    ASSERT_NE(off, std::string::npos) << testing::PrintToString(back);
    EXPECT_LT(off, back.find("\x1b[?1049l"));

    term_modes::Modes without;
    EXPECT_FALSE(has(without.take_over(term_modes::Capabilities{}), "\x1b[?100"));
    EXPECT_FALSE(has(without.give_back(), "\x1b[?100"));
}

} // namespace
