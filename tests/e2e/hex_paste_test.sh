#!/usr/bin/env bash
# A bracketed paste of hex text in the hex pane: a dump's spaces and line ends, a C array's
# commas and 0x are passed over; in the character pane the characters are typed.
set -u
bin=$1
. "$(dirname "$0")/lib.sh"
e2e_start 80 25

head -c 64 /dev/zero >f.bin
e2e_run "$bin f.bin"
e2e_expect_screen "opened" "00 00 00 00"
e2e_tmux set-buffer -b c -- "$(printf '0x4d, 0x5a,\n    0x90, 0x00,\n0xff')"
e2e_tmux paste-buffer -p -b c -t main
e2e_expect_screen "the C array's bytes" "4d 5a 90 00 ff 00"
e2e_expect_screen "the cursor after them" "  7%         5        5h  H*"
e2e_keys M-z
e2e_expect_screen "one undo step" "  0%         0        0h  H "
e2e_keys Tab
e2e_tmux set-buffer -b t -- "0x4d, 5a"
e2e_tmux paste-buffer -p -b t -t main
e2e_expect_screen "the characters typed" "30 78 34 64 2c 20 35 61 00"
e2e_keys M-s
e2e_expect_screen "saved" " 12%         8        8h  A "
e2e_keys M-x
e2e_wait_shell
e2e_expect "file holds the typed characters" \
    "$(head -c 8 f.bin | cmp -s - <(printf '0x4d, 5a'); echo $?)" "$(od -A d -t x1 f.bin | head -n 2)"
exit $E2E_FAIL
