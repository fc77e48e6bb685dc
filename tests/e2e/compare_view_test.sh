#!/usr/bin/env bash
# -c in a real terminal: both halves, the differences coloured, Alt+O ending the
# comparison, and a file that cannot be compared refused before the editor starts.
set -u
bin=$1
. "$(dirname "$0")/lib.sh"
e2e_start 80 25

printf 'ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789' >mine.bin
printf 'ABCDEFGHIJKLMNOPQRSTUVWXYZ012345678' >theirs.bin
printf 'Q' | dd of=theirs.bin bs=1 seek=2 conv=notrunc 2>/dev/null

e2e_run "$bin mine.bin -ctheirs.bin; echo \"status=\$?\""
e2e_expect_screen "upper half" "41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50 51 52 53 54 ABCDEFGHIJKLMNOPQRST"
e2e_expect_screen "name row" " theirs.bin (35 bytes)"
e2e_expect_screen "lower half" "41 42 51 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50 51 52 53 54 ABQDEFGHIJKLMNOPQRST"
e2e_expect_screen "status bar of the edited file" "  0%         0        0h  H mine.bin"
screen=$(e2e_screen)
name_line=$(grep -n ' theirs.bin (35 bytes)' <<<"$screen" | cut -d: -f1)
e2e_expect "the name row between the halves" "$([ "$name_line" = 12 ]; echo $?)" "$screen"
# The differing byte on a magenta ground (SGR 45), in both halves.
magenta=$(e2e_screen -e | grep -c $'\e\\[[0-9;]*45[;m]')
e2e_expect "differences on magenta in both halves" "$([ "$magenta" -ge 2 ]; echo $?)" \
    "$(e2e_screen -e | head -n 14 | cat -v)"

e2e_keys M-o
e2e_settle
e2e_screen | grep -qF "theirs.bin"
e2e_expect "Alt+O ends the comparison" "$([ $? = 1 ]; echo $?)" "$(e2e_screen)"
e2e_expect "no magenta left" "$(e2e_screen -e | grep -q $'\e\\[[0-9;]*45[;m]'; [ $? = 1 ]; echo $?)" \
    "$(e2e_screen -e | head -n 14 | cat -v)"
e2e_keys M-x
e2e_expect_screen "left with status 0" "status=0"

# -c with no name: Alt+O's box over the first page.
e2e_run "clear; $bin mine.bin -c; echo \"status=\$?\""
e2e_expect_screen "the box of -c alone" "Compare With File"
e2e_keys -l theirs.bin
e2e_keys Enter
e2e_expect_screen "compared from the box" " theirs.bin (35 bytes)"
e2e_keys M-x
e2e_expect_screen "left again with status 0" "status=0"

e2e_run "clear; $bin mine.bin -cmine.bin; echo \"status=\$?\""
e2e_expect_screen "itself refused" "mine.bin: Unable to compare a file with itself"
e2e_expect_screen "exit status 1" "status=1"
mkdir folder
e2e_run "clear; $bin mine.bin -cfolder; echo \"status=\$?\""
e2e_expect_screen "a folder refused" "folder: Unable to compare with a directory"
e2e_expect_screen "exit status 1 again" "status=1"
cmp -s mine.bin <(printf 'ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789')
e2e_expect "the edited file untouched" $? "$(od -c mine.bin | head)"

exit $E2E_FAIL
