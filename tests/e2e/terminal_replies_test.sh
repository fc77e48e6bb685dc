#!/usr/bin/env bash
# Answers and reports a terminal may send unasked (colour and setting replies, a mouse
# report, 8-bit and out-of-range sequences, a cursor report) reach the editor as bytes:
# none types into the file, saves it or ends the editor.
set -u
bin=$1
. "$(dirname "$0")/lib.sh"
e2e_start 80 25

printf 'ABCDEFGHIJKLMNOP' >f.bin
cp f.bin orig.bin
e2e_run "$bin f.bin; echo \"ended-\$?\""
e2e_expect_screen "opened" "41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50"

# Bytes, as the terminal would write them to the editor's input.
send() { e2e_tmux send-keys -t main -H "$@"; }
hex() { printf '%s' "$1" | od -An -tx1 -v; }

e2e_keys 3 0 # byte 0 becomes 0x30: a save would show on disk
e2e_expect_screen "a change pending" "H*f.bin"
# Read as Alt+S they saved the file.
send $(hex $'\e[115;99999999999u')
send $(hex $'\e[27;99999999999;115~')
e2e_settle
e2e_expect "not saved by out-of-range forms" "$(cmp -s f.bin orig.bin; echo $?)" "f.bin is $(od -An -tx1 f.bin)"
send $(hex $'\e]11;rgb:0000/0000/0000\e\\')
send $(hex $'\e]11;rgb:0000/0000/0000\a')
send $(hex $'\eP1$r0m\e\\')
send $(hex $'\e[Mabc')
send c2 9b 33 7e
send $(hex $'\eXs\e\\')
send $(hex $'\e[3;153973036517761001648~')
send $(hex $'\e[1;1R')
# A key after them all: when it has moved the cursor, they have all been read.
e2e_keys Right
e2e_expect_screen "the editor read them and goes on" "        2        2h  H*f.bin"
e2e_expect_screen "only the typed byte changed" "30 42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50"
e2e_expect "no box opened" "$(e2e_screen | grep -q -e 'Find' -e 'Confirm' -e 'Save'; [ $? = 1 ]; echo $?)" \
    "$(e2e_screen)"
e2e_expect "file not saved" "$(cmp -s f.bin orig.bin; echo $?)" "f.bin is $(od -An -tx1 f.bin)"

e2e_keys M-x
e2e_wait_for "Confirm Save"
e2e_keys n
e2e_expect_screen "normal end" "ended-0"
e2e_expect "file unchanged" "$(cmp -s f.bin orig.bin; echo $?)" "f.bin is $(od -An -tx1 f.bin)"
exit $E2E_FAIL
