#!/usr/bin/env bash
# A sparse 17 GiB file in a real terminal: the wider status bar, a jump past 4 GiB, an
# overwrite saved there, and the file still sparse afterwards.
set -u
bin=$(realpath "$1")
. "$(dirname "$0")/lib.sh"
e2e_start 80 25

truncate -s 17G big.bin
printf 'PAST-FOUR-GIB' | dd of=big.bin bs=1 seek=4294967296 conv=notrunc status=none
before=$(stat -c %b big.bin)

e2e_run "$bin big.bin -o4294967296"
e2e_expect_screen "status row past 4 GiB" " 23% 4294967296 100000000h  H big.bin"
e2e_expect_screen "page at 4 GiB" "00 00 00 00 50 41 53 54                 PAST"
e2e_expect_screen "next row" "2d 46 4f 55 52 2d 47 49 42 00 00 00 00 00 00 00 00 00 00 00 -FOUR-GIB"
e2e_keys C-PgDn
e2e_expect_screen "end position" "100%18253611008 440000000h  H big.bin"

e2e_keys F2
e2e_expect_screen "goto box" "Location:"
e2e_keys 1 0 0 0 0 0 0 0 4 h Enter
e2e_expect_screen "hex jump" " 23% 4294967300 100000004h  H"
e2e_keys Tab
e2e_keys -l 'x'
e2e_expect_screen "changed" " 23% 4294967301 100000005h  A*"
e2e_keys M-s
e2e_expect_screen "saved" " 23% 4294967301 100000005h  A "
e2e_keys M-x
e2e_wait_shell

got=$(dd if=big.bin bs=1 skip=4294967296 count=13 status=none)
e2e_expect "byte saved past 4 GiB" "$([ "$got" = "PASTxFOUR-GIB" ]; echo $?)" "read [$got]"
e2e_expect "size kept" "$([ "$(stat -c %s big.bin)" = 18253611008 ]; echo $?)" "$(stat -c %s big.bin)"
after=$(stat -c %b big.bin)
e2e_expect "still sparse" "$([ "$after" -le $((before + 64)) ]; echo $?)" "blocks $before then $after"
exit $E2E_FAIL
