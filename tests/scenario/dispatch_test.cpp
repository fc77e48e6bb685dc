/*
 * Feeds key codes to an open editor and checks what Press returns, along with the cursor, the
 * change count and the boxes drawn on a simulated console. A result of -7 ends the editor and 0
 * keeps it running. A box reads its keys while Press is still at work, so Answer has to queue them
 * beforehand. The last test does without the fixture and drives the keyboard directly.
 */
#include "support/editor_fixture.h"

#include "console/keyboard.h"
#include "support/document_probe.h"

namespace {

using Dispatch = EditorTest;

TEST_F(Dispatch, EscAsksToExit) {
    struct Case {
        uint16_t answer;
        int result;
    };
    const Case cases[] = {{'Y', -7}, {'y', -7}, {key::enter, -7},
                          {'N', 0},  {'n', 0},  {key::esc, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        ASSERT_EQ(Open(std::vector<uint8_t>(10, 0)), 0);
        // Both keys are queued ahead of the box; pending() at 0 afterwards shows that it took q
        // without closing and then took the answer.
        Answer({'q', c.answer}); // q is ignored by the box
        EXPECT_EQ(Press(key::esc), c.result);
        EXPECT_NE(memdev::find_frame("Would you like to exit?"), nullptr);
        EXPECT_EQ(memdev::pending(), 0u);
        ed->RestoreConsole();
    }
}

// Ctrl+Z is the suspend key in either pane; 0x1A is still typed as hex digits. Without
// job control (Windows) it types its character, as a typed Ctrl+Z always did.
TEST_F(Dispatch, CtrlZSuspendsInBothPanes) {
    ASSERT_EQ(Open(std::vector<uint8_t>(10, 0)), 0);
    Press(key::ctrl_z, control_flag::left_ctrl);
    EXPECT_EQ(memdev::suspend_count(), 1);
    Press(key::tab);
    Press(key::ctrl_z, control_flag::left_ctrl);
    EXPECT_EQ(memdev::suspend_count(), 2);
    EXPECT_EQ(ed->Doc().ChangeCount(), 0);
    EXPECT_TRUE(memdev::taken()) << "taken over again after the stop";
    // This Tab goes back to the hex pane, where 1 and a are the two digits of one byte, so 0x1A
    // counts as one change.
    Keys({key::tab, '1', 'a'});
    EXPECT_EQ(ed->Doc().ChangeCount(), 1);
    EXPECT_EQ(Status()[27], '*');
    ed->RestoreConsole();

    ASSERT_EQ(Open(std::vector<uint8_t>(10, 0)), 0);
    memdev::set_job_control(false);
    Press(key::ctrl_z, control_flag::left_ctrl);
    EXPECT_EQ(ed->Doc().ChangeCount(), 0) << "the hex pane takes no character";
    Keys({key::tab});
    Press(key::ctrl_z, control_flag::left_ctrl);
    EXPECT_EQ(memdev::suspend_count(), 0);
    EXPECT_EQ(ed->Doc().ChangeCount(), 1);
    EXPECT_EQ(memdev::grid().at(0, 60).ch, 0x1A) << "typed in the character pane";
}

// For terminals that keep Alt+S for themselves (urxvt's scrollback search).
TEST_F(Dispatch, ShiftF2Saves) {
    ASSERT_EQ(Open(std::vector<uint8_t>(10, 0)), 0);
    Keys({'4', '1'});
    Press(key::shift_f2, control_flag::shift);
    EXPECT_EQ(Disk()[0], 0x41);
    EXPECT_EQ(ed->Doc().ChangeCount(), 0);
}

TEST_F(Dispatch, AltXEndsAtOnceWithoutUnsavedWork) {
    ASSERT_EQ(Open(std::vector<uint8_t>(10, 0)), 0);
    EXPECT_EQ(Press(key::alt_x), -7);
    EXPECT_EQ(memdev::find_frame("Confirm"), nullptr);
}

TEST_F(Dispatch, LeavingWithAChangeAsksToSaveAndCancelStays) {
    ASSERT_EQ(Open(std::vector<uint8_t>(10, 0)), 0);
    Keys({'4', '1'});
    // Alt+X and Esc both meet the save question while a change is pending. The queued Esc cancels
    // it: the result is 0 and the change is still counted.
    Answer({key::esc});
    EXPECT_EQ(Press(key::alt_x), 0);
    EXPECT_EQ(ed->Doc().ChangeCount(), 1);
    EXPECT_EQ(memdev::find_frame("Would you like to exit?"), nullptr);
    Answer({key::esc});
    EXPECT_EQ(Press(key::esc), 0) << "Esc goes to the save question, not Confirm Exit";
    EXPECT_EQ(memdev::find_frame("Would you like to exit?"), nullptr);
    EXPECT_EQ(ed->Doc().ChangeCount(), 1);
}

TEST_F(Dispatch, UnclaimedCodesDoNothing) {
    ASSERT_EQ(Open(std::vector<uint8_t>(50, 0)), 0);
    // Offset 25 is in the middle of the 50 bytes, so a stray movement in either direction would
    // show.
    ed->GotoOffset(25);
    for (uint16_t code = 0x9700; code <= 0xA100; code += 0x100) EXPECT_EQ(Press(code), 0);
    EXPECT_EQ(ed->CursorOffset(), 25u);
    EXPECT_EQ(ed->Doc().ChangeCount(), 0);
}

TEST_F(Dispatch, CtrlIIsTab) {
    ASSERT_EQ(Open(std::vector<uint8_t>(50, 0)), 0);
    Press(0x0009);
    EXPECT_EQ(ed->view.pane(), Pane::ascii);
    Press(0x0009);
    EXPECT_FALSE(ed->view.LowDigit());
    EXPECT_EQ(ed->view.pane(), Pane::hex);
}

TEST_F(Dispatch, ReadOnlyGuardsChangingCommands) {
    for (uint16_t code :
         {key::ctrl_v, key::ctrl_x, key::del, key::ins, key::alt_r, key::alt_d, key::alt_t}) {
        SCOPED_TRACE(code);
        ASSERT_EQ(Open(std::vector<uint8_t>(50, 0)), 0);
        DocumentProbe::SetReadOnly(ed->Doc(), true);
        // Each case expects the same message, so a frame left from the case before would satisfy
        // the search below.
        memdev::clear_frames();
        Answer({key::enter});
        EXPECT_EQ(Press(code), 0);
        EXPECT_NE(memdev::find_frame("Unable to change this READ ONLY file."), nullptr);
        // An empty work name means the command was refused before it began a work file.
        EXPECT_TRUE(ed->Doc().WorkName()[0] == 0);
        ed->RestoreConsole();
    }
}

} // namespace

namespace {

TEST(Interrupt, CtrlCBecomesTheBlockCopyKeyAtTheNextPoll) {
    memdev::reset();
    con_bind_output();
    on_ctrl_c();
    // Two interrupts before a poll give two keys, so they are counted and not merged into one; the
    // third look finds nothing left.
    on_ctrl_c();
    keyboard keys;
    EXPECT_EQ(keys.get_key(), key::ctrl_c);
    EXPECT_EQ(keys.get_key(), key::ctrl_c);
    EXPECT_EQ(keys.poll(), 0);
    memdev::reset();
}

} // namespace
