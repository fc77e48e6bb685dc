#!/usr/bin/env bash
# A file cut short by another process while the editor shows a place far into it: the
# insert that measures it again keeps the page, the cursor and the status bar inside it.
set -u
bin=$1
. "$(dirname "$0")/lib.sh"
e2e_start 80 25

truncate -s 50000000 big.bin
e2e_run "$bin big.bin; echo \"ended-\$?\""
e2e_expect_screen "opened" "  0%         0        0h  H big.bin"
e2e_keys F2
e2e_expect_screen "goto box" "Location:"
e2e_keys -l 45000000
e2e_keys Enter
e2e_expect_screen "far into the file" " 90%  45000000  2aea540h  H big.bin"
truncate -s 10 big.bin
e2e_keys Insert
e2e_wait_for "Number of bytes to insert"
e2e_keys 1 Enter
e2e_expect_screen "the status bar shows the real file" "100%        11        bh  H*big.bin"
e2e_expect_screen "the page shows its bytes" "00 00 00 00 00 00 00 00 00 00 00"
e2e_keys Left
e2e_expect_screen "the editor goes on" " 90%        10        ah  H*big.bin"
e2e_keys M-x
e2e_wait_for "Confirm Save"
e2e_keys n
e2e_expect_screen "normal end" "ended-0"
exit $E2E_FAIL
