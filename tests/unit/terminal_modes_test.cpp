/*
 * Checks the escape sequences that switch a terminal into the editor's modes and back. take_over
 * returns the opening text with its queries, the terminal's replies go through a
 * posix_keys::Decoder, answers turns them into further settings, and give_back returns what undoes
 * the lot. Modes remembers what it has set, so the order of calls shapes each result, and one
 * object can go through several rounds. The tests compare text only; no terminal is involved.
 */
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
    // Searching backwards from position 0 can match only at the start, so this is a "begins with"
    // test.
    EXPECT_EQ(text.rfind("\x1b[?1049h", 0), 0u) << testing::PrintToString(text);
    // The queries must go out before anything is set, or the terminal would report the editor's
    // own setting of mode 1 instead of the one the shell left. A query that is absent gives npos,
    // the largest value, and fails the comparison.
    for (const char* query : {"\x1b[?1$p", "\x1b[?1036$p", "\x1b[?2026$p", "\x1b[?u"})
        EXPECT_LT(text.find(query), text.find("\x1b[?1h\x1b=")) << query;
    // modifyOtherKeys waits for the answers: a terminal that answers no query is not asked.
    EXPECT_FALSE(has(text, "\x1b[>4"));
    EXPECT_TRUE(has(text, "\x1b[?2004h")) << "bracketed paste";
    // Terminals reply in order, so the answer to this last request shows that no earlier query is
    // still to be answered.
    EXPECT_EQ(text.substr(text.size() - 3), "\x1b[c");
}

TEST(TerminalModes, WithoutAnswersOnlyWhatWasSetIsUndone) {
    term_modes::Modes modes;
    modes.take_over(term_modes::Capabilities{});
    posix_keys::Decoder d;
    // Only the device attributes come back: the terminal knows none of the queried modes, and
    // there is nothing further to set.
    feed(d, "\x1b[?62;22c");
    EXPECT_EQ(modes.answers(d), "");
    std::string back = modes.give_back();
    // The leading 18 (CAN) cancels an escape sequence that may have been cut off halfway;
    // otherwise the terminal could swallow what follows as part of it. Leaving the alternate
    // screen comes last, after the other modes are undone.
    EXPECT_EQ(back, "\x18\x1b[0m\x1b[0 q\x1b[?25h\x1b[?2004l\x1b[?1l\x1b>\x1b[?1049l")
        << testing::PrintToString(back);
    EXPECT_FALSE(modes.sync_output());
}

TEST(TerminalModes, ReportedModesAreSetOnceAndUndone) {
    term_modes::Modes modes;
    modes.take_over(term_modes::Capabilities{});
    posix_keys::Decoder d;
    // A report reads mode;state, with 1 for set, 2 for reset and 0 for not recognised. All three
    // modes here are known and off, and ?0u says that the keyboard protocol is supported.
    feed(d, "\x1b[?1;2$y\x1b[?1036;2$y\x1b[?2026;2$y\x1b[?0u\x1b[?62c");
    EXPECT_EQ(modes.answers(d), "\x1b[?1036h\x1b[>1u");
    // The replies are still in the decoder, yet nothing is sent twice; a second push would need a
    // second pop.
    EXPECT_EQ(modes.answers(d), "");
    // Mode 2026 is only noted as usable and not switched on by answers, while give_back still ends
    // it in case an update was left open.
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
    // Mode 1036 is already on, and without the device attributes a keyboard protocol reply could
    // still come, so modifyOtherKeys has to wait.
    EXPECT_EQ(modes.answers(d), "");
    feed(d, "\x1b[?2026;0$y\x1b[?64;1c");
    // The closing reply has arrived with no ?u answer before it, so modifyOtherKeys is used in
    // place of the keyboard protocol.
    EXPECT_EQ(modes.answers(d), "\x1b[>4;2m");
    EXPECT_EQ(modes.answers(d), "");
    EXPECT_TRUE(has(modes.give_back(), "\x1b[>4m"));

    term_modes::Capabilities tmux;
    tmux.multiplexer = true;
    // For a multiplexer it goes out at once, without waiting for replies. The later answers call
    // must then not send it again.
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
    // State 1 means the shell had these modes on before. Switching them off at the end would
    // change the shell's terminal, so give_back leaves them alone.
    feed(d, "\x1b[?1;1$y\x1b[?1036;1$y\x1b[?2026;0$y");
    EXPECT_EQ(modes.answers(d), "");
    std::string back = modes.give_back();
    EXPECT_FALSE(has(back, "1036")) << testing::PrintToString(back);
    EXPECT_FALSE(has(back, "\x1b[?1l"));
    EXPECT_FALSE(has(back, "2026"));
    EXPECT_FALSE(modes.sync_output());
}

TEST(TerminalModes, CapabilitiesDecideWhatIsSent) {
    // Alternate screen and keypad mode are on by default, so they are cleared here to see their
    // sequences disappear from both ends.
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
    // The Linux console gets no mode queries and no bracketed paste, just the screen switch and
    // the closing request. The same object was used above without the alternate screen, and none
    // of that carries over.
    EXPECT_EQ(text, "\x1b[?1049h\x1b[c");
    EXPECT_EQ(modes.give_back(), "\x18\x1b[0m\x1b[?25h\x1b[?1049l");
}

// GNU screen offers the alternate screen but ignores it by default (altscreen off): the
// page is cleared before leaving it, which with altscreen on clears only that screen.
TEST(TerminalModes, UnderScreenThePageIsClearedAtTheEnd) {
    term_modes::Capabilities screen;
    screen.clear_at_end = true;
    term_modes::Modes modes;
    EXPECT_TRUE(has(modes.take_over(screen), "\x1b[?1049h"));
    const std::string back = modes.give_back();
    // The last 15 characters are the 7 that clear the page and the 8 that leave the alternate
    // screen; the other way round, the clearing would hit the shell's screen.
    EXPECT_EQ(back.substr(back.size() - 15), "\x1b[H\x1b[2J\x1b[?1049l");
}

TEST(TerminalModes, TheNamesTellTheTerminal) {
    struct Case {
        // A null pointer stands for a variable that is not set. An empty string must count the
        // same, as the two "screen" rows without a session show.
        const char *term, *tmux, *sty;
        bool st, rxvt, clear_at_end, multiplexer, linux_console;
    };
    // The name alone does not settle it: "screen" with a tmux value is a multiplexer, and "xterm"
    // with an sty value is still cleared at the end. "stv" guards against taking any name that
    // begins with "st" for that terminal.
    const Case cases[] = {
        {"xterm-256color", nullptr, nullptr, false, false, false, false, false},
        {"st-256color", nullptr, nullptr, true, false, false, false, false},
        {"st", nullptr, nullptr, true, false, false, false, false},
        {"stterm-256color", nullptr, nullptr, true, false, false, false, false},
        {"stv", nullptr, nullptr, false, false, false, false, false},
        {"rxvt-unicode-256color", nullptr, nullptr, false, true, false, false, false},
        {"screen-256color", nullptr, nullptr, false, false, true, false, false},
        {"screen", "", "", false, false, true, false, false},
        {"screen", "/tmp/tmux-1000/default,1,0", nullptr, false, false, false, true, false},
        {"tmux-256color", nullptr, nullptr, false, false, false, true, false},
        {"xterm", nullptr, "1234.pts-0.host", false, false, true, false, false},
        {"linux", nullptr, nullptr, false, false, false, false, true},
        {nullptr, nullptr, nullptr, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term ? c.term : "(none)");
        // Built anew for each row, so a flag set by one name cannot leak into the next.
        term_modes::Capabilities caps;
        term_modes::read_names(&caps, c.term, c.tmux, c.sty);
        EXPECT_EQ(caps.st, c.st);
        EXPECT_EQ(caps.rxvt, c.rxvt);
        EXPECT_EQ(caps.clear_at_end, c.clear_at_end);
        EXPECT_EQ(caps.multiplexer, c.multiplexer);
        EXPECT_EQ(caps.linux_console, c.linux_console);
    }
}

TEST(TerminalModes, ASecondTakeOverActsOnTheKnownAnswersAgain) {
    term_modes::Modes modes;
    posix_keys::Decoder d;
    modes.take_over(term_modes::Capabilities{});
    feed(d, "\x1b[?1036;2$y\x1b[?1u");
    EXPECT_EQ(modes.answers(d), "\x1b[?1036h\x1b[>1u");
    // Resumed after a stop: the modes were undone and are set again.
    modes.take_over(term_modes::Capabilities{});
    // Nothing has been pushed since the second take_over, so nothing may be popped: an extra pop
    // could remove an entry that belongs to the shell.
    EXPECT_FALSE(has(modes.give_back(), "\x1b[<u"));
    // No new bytes were fed. The decoder keeps the earlier replies, and take_over has made them
    // count again.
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
    // Turned off in the reverse order of turning on, as one unbroken piece.
    const size_t off = back.find("\x1b[?1006l\x1b[?1002l");
    ASSERT_NE(off, std::string::npos) << testing::PrintToString(back);
    EXPECT_LT(off, back.find("\x1b[?1049l"));

    term_modes::Modes without;
    // The shortened prefix covers both mouse modes, 1002 and 1006, but not 1036 or 1049.
    EXPECT_FALSE(has(without.take_over(term_modes::Capabilities{}), "\x1b[?100"));
    EXPECT_FALSE(has(without.give_back(), "\x1b[?100"));
}

} // namespace
