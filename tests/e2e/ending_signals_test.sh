#!/usr/bin/env bash
# Every signal whose default ends the program gives the terminal back first (modes, screen,
# cursor), then ends it as the signal does. SIGXFSZ is ignored: a write past the size
# limit is a failed write the editor tells, not an end.
set -u
bin=$1
. "$(dirname "$0")/lib.sh"
e2e_start 80 25
e2e_run "ulimit -c 0"

name="sig-$$.bin"
printf 'ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789' >"$name"
first_row="41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50 51 52 53 54 ABCDEFGHIJKLMNOPQRST"
editor_pid() { pgrep -n -f -- "$bin $name"; }

e2e_run "stty -g >modes-before.txt"
for sig in USR1 USR2 ALRM PIPE XCPU VTALRM PROF STKFLT PWR SYS TRAP IO RTMIN RTMAX; do
    e2e_run "clear; $bin $name; echo \"ended-\$?\""
    e2e_expect_screen "SIG$sig: page shown" "$first_row"
    pid=$(editor_pid)
    kill -"$sig" "$pid"
    e2e_expect_screen "SIG$sig ends the program by the signal" "ended-$((128 + $(kill -l "$sig")))"
    e2e_expect "SIG$sig: alternate screen left" \
        "$(e2e_tmux display-message -p -t main '#{alternate_on}' | grep -qx 0; echo $?)" "still on"
    e2e_expect "SIG$sig: cursor visible" \
        "$(e2e_tmux display-message -p -t main '#{cursor_flag}' | grep -qx 1; echo $?)" "hidden"
    rm -f modes-after.txt
    e2e_run "stty -g >modes-after.txt"
    for _ in $(seq 1 100); do [ -s modes-after.txt ] && break; sleep 0.05; done
    e2e_expect "SIG$sig: terminal modes back" "$(cmp -s modes-before.txt modes-after.txt; echo $?)" \
        "before $(cat modes-before.txt), after $(cat modes-after.txt)"
done

# SIGXFSZ from outside changes nothing.
e2e_run "clear; $bin $name"
e2e_expect_screen "page shown" "$first_row"
kill -XFSZ "$(editor_pid)"
e2e_keys Right
e2e_expect_screen "SIGXFSZ ignored" "  2%         1        1h  H $name"
e2e_keys M-x
e2e_wait_shell

# The size limit reached by an insert: told like a full disk, the file and the editor stay.
head -c 900000 /dev/zero | tr '\0' 'A' >big.bin
e2e_run "clear; (ulimit -f 1000; $bin big.bin; echo \"ended-\$?\")"
e2e_expect_screen "large file shown" "41 41 41 41"
e2e_keys Insert
e2e_wait_for "Number of bytes to insert"
e2e_tmux send-keys -t main -l "200000"
e2e_keys Enter
e2e_expect_screen "the failed write is told" "Unable to write this work file"
e2e_keys Enter
e2e_settle
e2e_expect_screen "the editor goes on" "  0%         0        0h  H big.bin"
e2e_expect "no work file left" "$(ls ~Nb*.tmp >/dev/null 2>&1; [ $? != 0 ]; echo $?)" "$(ls)"
e2e_expect "file unchanged" "$([ "$(stat -c %s big.bin)" = 900000 ]; echo $?)" "$(stat -c %s big.bin)"
e2e_keys M-x
e2e_expect_screen "normal end after it" "ended-0"

exit $E2E_FAIL
