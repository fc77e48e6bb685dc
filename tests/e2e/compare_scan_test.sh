#!/usr/bin/env bash
# F6 and Shift+F6 in a real terminal: from run to run of differing bytes, the end of the
# shorter file as one more, the box when there is none, and the files left as they were.
set -u
bin=$1
. "$(dirname "$0")/lib.sh"
e2e_start 80 25

head -c 1000 /dev/zero | tr '\0' 'a' >mine.bin
head -c 900 mine.bin >theirs.bin
# A run of two bytes at 100, one byte at 600.
printf 'XY' | dd of=theirs.bin bs=1 seek=100 conv=notrunc 2>/dev/null
printf 'Z' | dd of=theirs.bin bs=1 seek=600 conv=notrunc 2>/dev/null
cp theirs.bin theirs.kept

e2e_run "$bin mine.bin -ctheirs.bin; echo \"status=\$?\""
e2e_expect_screen "compared" " theirs.bin (900 bytes)"
e2e_keys F6
e2e_expect_screen "F6 to the first run" " 10%       100       64h  H"
e2e_keys F6
e2e_expect_screen "the next, past the rest of the run" " 60%       600      258h  H"
e2e_keys F6
e2e_expect_screen "the end of the shorter file" " 90%       900      384h  H"
e2e_keys F6
e2e_expect_screen "none after it" "No more differences"
e2e_keys Enter
e2e_settle
e2e_screen | grep -qF "No more differences"
e2e_expect "Enter closes the box" "$([ $? = 1 ]; echo $?)" "$(e2e_screen)"
e2e_keys S-F6
e2e_expect_screen "Shift+F6 back" " 60%       600      258h  H"
e2e_keys S-F6
e2e_expect_screen "and back to the run's start" " 10%       100       64h  H"
e2e_keys M-x
e2e_expect_screen "left with status 0" "status=0"
cmp -s mine.bin <(head -c 1000 /dev/zero | tr '\0' 'a')
e2e_expect "the edited file untouched" $? "$(od -c mine.bin | head)"
cmp -s theirs.bin theirs.kept
e2e_expect "the compared file untouched" $? "$(od -c theirs.bin | head)"

exit $E2E_FAIL
