#!/usr/bin/env bash
# Change the status bar colour, store it on the way out, and find it again at the next start.
set -u
bin=$1
. "$(dirname "$0")/lib.sh"
e2e_start 80 25
# Otherwise the shell writes its history into the directory while it is being removed.
e2e_run "unset HISTFILE"

# The colours are kept beside the program, so run a copy of it here.
cp "$bin" "$E2E_DIR/nibla32"
head -c 600 /dev/zero >data.bin
mkdir elsewhere

# The last screen row, with its colours.
status_row() { e2e_screen -e | sed -n 25p; }
# Status Bar 0x1F: bright white (97) on blue (44).
has_status_colour() { status_row | grep -q $'\e\\[[0-9;]*\\(97;44\\|44;97\\)m\\|\e\\[97m\e\\[44m\\|\e\\[44m\e\\[97m'; }

e2e_run "./nibla32 data.bin"
e2e_expect_screen "editor up" "F1=Help"
has_status_colour
e2e_expect "default status colour" $((! $?)) "$(status_row | cat -v)"

e2e_keys F5
e2e_expect_screen "attribute box" "Nibla/32 Attribute Config"
e2e_expect_screen "sample screen" "*Sample.dat"
e2e_keys F9
e2e_expect_screen "chooser" "Choose Status Bar Attribute"
e2e_keys Down Down
for _ in $(seq 15); do e2e_keys Right; done
e2e_keys Enter
e2e_settle
has_status_colour
e2e_expect "sample shows the new colour" $? "$(status_row | cat -v)"
e2e_keys Escape
e2e_expect_screen "editor back" "data.bin"
e2e_settle
has_status_colour
e2e_expect "editor in the new colour" $? "$(status_row | cat -v)"

e2e_keys M-x
e2e_expect_screen "store question" "Nibla/32 Config"
e2e_keys Y
e2e_expect_screen "shell back" "Release 1.2 Build 809"
e2e_settle
cfg=$(od -An -tx1 -v nibla32.cfg 2>/dev/null | tr -d ' \n')
[ "$cfg" = 41545452533a17979e1e4fcf71791f ]
e2e_expect "file written" $? "nibla32.cfg holds [$cfg]"

e2e_run "clear"
e2e_settle
# Started again by its bare name from another directory, it still finds its colours.
e2e_run "cd elsewhere && PATH=$E2E_DIR:\$PATH nibla32 ../data.bin"
e2e_expect_screen "editor up again" "../data.bin"
e2e_settle
has_status_colour
e2e_expect "colour read at start" $? "$(status_row | cat -v)"
e2e_keys M-x
e2e_expect_screen "ends without a store question" "Release 1.2 Build 809"

exit $E2E_FAIL
