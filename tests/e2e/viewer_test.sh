#!/usr/bin/env bash
# Open, move, mark and leave in a real terminal.
set -u
bin=$1
. "$(dirname "$0")/lib.sh"
e2e_start 80 25

printf 'ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789' >ab.bin
head -c 1000 /dev/zero >>ab.bin
# The modes the editor leaves, read at once: the shell keeps what a program that ended
# normally left, so only the first run can show a restore that was missed.
e2e_run "stty -g >modes-before; $bin ab.bin; stty -g >modes-after; clear; echo modes-read"
e2e_expect_screen "opened" "F1=Help"
e2e_keys M-x
e2e_expect_screen "left" "modes-read"
cmp -s modes-before modes-after
e2e_expect "terminal modes exactly as before" $? "$(cat modes-before modes-after 2>&1)"

e2e_run "echo before-marker"
e2e_wait_for before-marker
e2e_run "$bin ab.bin"
e2e_expect_screen "first row" "41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50 51 52 53 54 ABCDEFGHIJKLMNOPQRST"
e2e_expect_screen "status row" "  0%         0        0h  H ab.bin"
e2e_expect_screen "help key" "F1=Help"

e2e_keys Right Right Down
e2e_expect_screen "status after moving" "  2%        22       16h  H"

e2e_keys S-Right
e2e_settle
e2e_expect_screen "block mark shown" "        23       17hB H"
# Block Hex is black on grey (SGR 30;47) on the marked bytes.
e2e_screen -e | grep -q $'\e\\[30;47m\\|\e\\[47;30m\\|\e\\[30m\e\\[47m'
e2e_expect "block colours" $? "$(e2e_screen -e | head -n 3 | cat -v)"

e2e_keys C-PgDn
e2e_expect_screen "end of file" "100%      1036      40ch"

e2e_keys M-x
e2e_expect_screen "shell screen back" "before-marker"
e2e_expect_screen "info lines kept" "Release 1.2 Build 809"
e2e_wait_shell
e2e_run "echo after-marker"
e2e_expect_screen "shell usable" "after-marker"
e2e_run "stty -a | tr ' ' '\n' | grep -x -e icanon -e echo | sort | tr '\n' ' '"
e2e_expect_screen "terminal modes back" "echo icanon"

exit $E2E_FAIL
