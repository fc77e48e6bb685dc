#!/usr/bin/env bash
# A paste far longer than the key ring arrives whole and in order in a real terminal.
set -u
bin=$1
. "$(dirname "$0")/lib.sh"
e2e_start 80 25

head -c 5000 /dev/zero >zeros.bin
# 10 000 hex digits: the bytes 00 01 ... ff over and over.
digits=$(for i in $(seq 0 4999); do printf '%02x' $((i % 256)); done)
e2e_run "$bin zeros.bin"
e2e_expect_screen "opened" "00 00 00 00"
e2e_tmux set-buffer -b digits -- "$digits"
e2e_tmux paste-buffer -b digits -d -t main
e2e_expect_screen "the paste reached the end of the file" "100%      5000     1388h  H*"
e2e_keys M-s
e2e_expect_screen "saved" "100%      5000     1388h  H "
e2e_expect "file holds every pasted byte" \
    "$(cmp -s <(for i in $(seq 0 4999); do printf "\\x$(printf '%02x' $((i % 256)))"; done) zeros.bin; echo $?)" \
    "$(od -A d -t x1 zeros.bin | head -n 3)"
e2e_keys M-x
e2e_wait_shell
exit $E2E_FAIL
