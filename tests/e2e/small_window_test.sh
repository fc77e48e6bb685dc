#!/usr/bin/env bash
# In a window below the editor's minimum (48x4) every box is on the screen, its title and
# buttons shown, and its keys act as it says: started that small, and shrunk to it.
set -u
bin=$1
. "$(dirname "$0")/lib.sh"
e2e_start 48 4

name="small-$$.bin"
printf 'ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789' >"$name"
cp "$name" orig.bin

paste_and_fail() { # label
    e2e_keys C-v
    e2e_expect_screen "$1: the paste prompt's title" "Select Paste File"
    e2e_expect_screen "$1: its field" "File: Nibla32.clp"
    e2e_expect_screen "$1: its Enter button" "Enter"
    e2e_expect_screen "$1: its Esc button" "Cancel"
    e2e_keys Enter
    e2e_expect_screen "$1: the failure box's title" "Block Paste"
    e2e_expect_screen "$1: its text" "Unable to read this paste file"
    e2e_keys Enter
    e2e_expect_screen "$1: the page comes back" "41 42 43 44"
    # Esc closes the prompt at once: no failure box.
    e2e_keys C-v
    e2e_expect_screen "$1: the prompt again" "Select Paste File"
    e2e_keys Escape
    e2e_expect_screen "$1: Esc cancels it" "41 42 43 44"
    e2e_settle
    ! e2e_screen | grep -q "Block Paste"
    e2e_expect "$1: no failure box after Esc" $? "$(e2e_screen)"
}

e2e_run "clear; $bin $name; echo \"ended-\$?\""
e2e_expect_screen "opened at 48x4" "4c ABCDEFGHIJKL"
paste_and_fail "started at 48x4"

e2e_tmux resize-window -t main -x 80 -y 25
# The page of 20 bytes a row: the 48x4 screen also shows F1=Help.
e2e_expect_screen "grown to 80x25" "53 54 ABCDEFGHIJKLMNOPQRST"
e2e_tmux resize-window -t main -x 48 -y 4
# The editor's own page for the grid of 50 columns: 12 bytes a row.
e2e_expect_screen "shrunk to 48x4" "4c ABCDEFGHIJKL"
paste_and_fail "shrunk to 48x4"

# A change pending: Alt+X asks, on the screen; Esc stays, N leaves without saving.
e2e_keys Right 3 0
e2e_settle
e2e_keys M-x
e2e_expect_screen "Alt+X asks to save" "Confirm Save"
e2e_expect_screen "with its buttons" "No, discard changes"
e2e_keys Escape
e2e_settle
e2e_keys M-x
e2e_expect_screen "Alt+X asks again" "Confirm Save"
e2e_keys n
e2e_expect_screen "N leaves" "ended-0"
cmp -s "$name" orig.bin
e2e_expect "the file is unchanged" $? "$(od -An -tx1 "$name" | head -2)"

exit $E2E_FAIL
