#!/usr/bin/env bash
# What goes out follows what terminfo says the terminal can do: eight colours get no bright
# colour codes, a terminal without an alternate screen is drawn on and cleared, and one that
# cannot place the cursor is refused before anything is drawn.
set -u
bin=$1
. "$(dirname "$0")/lib.sh"
e2e_start 80 25

printf 'ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789' >ab.bin
first_row="41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50 51 52 53 54 ABCDEFGHIJKLMNOPQRST"

# TERM=xterm has eight colours: Normal ASCII (bright white on blue) is bold white.
e2e_run "clear; TERM=xterm $bin ab.bin"
e2e_expect_screen "eight colours: page shown" "$first_row"
e2e_settle
! e2e_screen -e | grep -qE $'\e\\[([0-9;]*;)?(9[0-7]|10[0-7])[;m]'
e2e_expect "eight colours: no bright colour codes" $? "$(e2e_screen -e | head -n 2 | cat -v)"
e2e_screen -e | head -n 1 | grep -qE $'\e\\[([0-9;]*;)?1[;m]'
e2e_expect "eight colours: bright as bold" $? "$(e2e_screen -e | head -n 1 | cat -v)"
e2e_keys M-x
e2e_wait_shell

# The same file with sixteen colours uses them.
e2e_run "clear; TERM=xterm-256color $bin ab.bin"
e2e_expect_screen "sixteen colours: page shown" "$first_row"
e2e_settle
e2e_screen -e | grep -qE $'\e\\[([0-9;]*;)?(9[0-7]|10[0-7])[;m]'
e2e_expect "sixteen colours: bright colour codes" $? "$(e2e_screen -e | head -n 1 | cat -v)"
e2e_keys M-x
e2e_wait_shell

# vt100 has no alternate screen: the page is drawn on the normal one, cleared at the end.
e2e_run "clear; echo shell-text; TERM=vt100 $bin ab.bin"
e2e_expect_screen "no alternate screen: page shown" "$first_row"
e2e_expect "no alternate screen: stays on the normal screen" \
    "$(e2e_tmux display-message -p -t main '#{alternate_on}' | grep -qx 0; echo $?)" "alternate on"
e2e_keys M-x
e2e_wait_shell
e2e_settle
! e2e_screen | grep -qF -e "$first_row" -e shell-text
e2e_expect "no alternate screen: cleared at the end" $? "$(e2e_screen | head -n 5)"
e2e_run "echo after-vt100"
e2e_expect_screen "no alternate screen: shell usable" "after-vt100"

# dumb cannot place the cursor: refused with status 1, the terminal untouched.
e2e_run "clear; TERM=dumb $bin ab.bin; echo status=\$?"
e2e_expect_screen "dumb: refused" "cannot place the cursor"
e2e_expect_screen "dumb: status 1" "status=1"
e2e_expect "dumb: no alternate screen" \
    "$(e2e_tmux display-message -p -t main '#{alternate_on}' | grep -qx 0; echo $?)" "alternate on"
e2e_run "stty -a | tr ' ' '\n' | grep -x -e icanon -e echo | sort | tr '\n' ' '"
e2e_expect_screen "dumb: modes untouched" "echo icanon"

exit $E2E_FAIL
