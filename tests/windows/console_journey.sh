#!/usr/bin/env bash
# nibla32.exe in a Windows console (wine's, in a tmux pane): the page and status bar, moving,
# marking, overwriting and saving, insert and cut through a work file, search, Goto, help,
# Ctrl+C, leaving, and the console given back. Usage: console_journey.sh path/to/nibla32.exe
exe=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
source "$(dirname "$0")/lib.sh"
win_start 80 25

printf 'ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghij' >ab.bin
e2e_run "echo before-editor"
e2e_run "wine $exe ab.bin"
e2e_expect_screen "the page" "41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50 51 52 53 54 ABCDEFGHIJKLMNOPQRST"
e2e_expect_screen "the status bar" "  0%         0        0h  H ab.bin"
e2e_expect_screen "help hint" "F1=Help"
row=$(e2e_screen -e | sed -n 25p)
# Status Bar is black on light grey; wine shows a light grey background as SGR 47.
printf '%s' "$row" | grep -q $'\e\\[[0-9;]*47[;m]'
e2e_expect "status bar colours" $? "$(printf '%s' "$row" | cat -v)"

# Moving, overwriting and saving.
e2e_keys Right Right
e2e_expect_screen "moved" "  4%         2        2h  H ab.bin"
e2e_tmux send-keys -t main -l "7a"
e2e_expect_screen "overwritten" "41 42 7a 44"
e2e_expect_screen "pending" "  H*ab.bin"
e2e_keys M-s
e2e_expect_screen "saved" "  6%         3        3h  H ab.bin"
[ "$(head -c 4 ab.bin)" = "ABzD" ]
e2e_expect "byte on disk" $? "$(od -c ab.bin | head -n 2)"

# Home and End, in the forms a Windows console can name.
win_end
e2e_expect_screen "End of the row" "        19       13h  H ab.bin"
win_home
e2e_expect_screen "Home" "  0%         0        0h  H ab.bin"

# Marking with Shift, and Ctrl+C (the console's control event) copies the block.
e2e_keys S-Right S-Right S-Right
e2e_expect_screen "marked" "  6%         3        3hB H ab.bin"
e2e_keys C-c
e2e_expect_screen "Ctrl+C copies the block" "Select Copy File"
for _ in $(seq 1 11); do e2e_keys BSpace; done
e2e_tmux send-keys -t main -l "copy.clp"
e2e_keys Enter
e2e_settle
[ "$(cat copy.clp 2>/dev/null)" = "ABzD" ]
e2e_expect "copied block" $? "$(od -c copy.clp 2>&1)"

# Cut and insert go through a work file; the user's file changes only at the save.
e2e_keys C-PgUp S-Right S-Right
e2e_settle
e2e_keys C-x
e2e_expect_screen "cut asks for a file" "Select Cut File"
for _ in $(seq 1 11); do e2e_keys BSpace; done
e2e_tmux send-keys -t main -l "cut.clp"
e2e_keys Enter
e2e_expect_screen "bytes after the block move up" "44 45 46 47 48"
ls ~Nb*.tmp >/dev/null 2>&1
e2e_expect "a work file" $? "$(ls)"
e2e_keys Insert
e2e_expect_screen "insert box" "Number of bytes to insert:"
e2e_tmux send-keys -t main -l "2"
e2e_keys Enter
e2e_expect_screen "zeros inserted" "00 00 44 45 46"
[ "$(head -c 4 ab.bin)" = "ABzD" ]
e2e_expect "file untouched before saving" $? "$(od -c ab.bin | head -n 2)"
e2e_keys M-s
e2e_expect_screen "saved work" "  0%         0        0h  H ab.bin"
[ "$(od -An -tx1 -N5 ab.bin | tr -d ' ')" = "0000444546" ] && [ "$(wc -c <ab.bin)" -eq 45 ] &&
    [ "$(cat cut.clp)" = "ABz" ]
e2e_expect "cut and insert on disk" $? "$(od -c ab.bin | head -n 3)"
! ls ~Nb*.tmp >/dev/null 2>&1
e2e_expect "no work file after saving" $? "$(ls)"

# Search (typed as characters) and Goto.
e2e_keys F3
e2e_expect_screen "search box" "Search For:"
e2e_keys Tab
e2e_tmux send-keys -t main -l "XYZ"
e2e_keys Enter
e2e_expect_screen "found" "        22       16h  A ab.bin"
e2e_keys F2
e2e_expect_screen "goto box" "Location:"
e2e_tmux send-keys -t main -l "2ah"
e2e_keys Enter
e2e_expect_screen "went to 2ah" "        42       2ah  A ab.bin"

# Help and About.
e2e_keys F1
e2e_expect_screen "help" "Nibla/32 Help"
e2e_keys F1
e2e_expect_screen "about" "About Nibla/32"
e2e_keys Escape
e2e_settle
e2e_expect_screen "back on the page" "        42       2ah  A ab.bin"

# Alt+X leaves; the console is the shell's again, with the info lines above the prompt.
e2e_keys M-x
e2e_wait_shell
e2e_expect "editor ended" $? "$(e2e_screen)"
e2e_run "echo after-editor-\$?"
e2e_expect_screen "shell runs again" "after-editor-0"
e2e_expect_screen "info lines" "Release 1.2 Build 809"

exit $E2E_FAIL
