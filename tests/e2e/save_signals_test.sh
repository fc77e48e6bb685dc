#!/usr/bin/env bash
# SIGTERM and SIGHUP while the editor copies: a save rewriting the file in place runs to its
# end first; a half-made work file goes; a work file holding unsaved work stays and is named
# on the shell's screen.
set -u
bin=$1
. "$(dirname "$0")/lib.sh"
e2e_start 80 25
e2e_run "ulimit -c 0"

mb=200
name="big-$$.bin"
yes 0123456789abcdef | head -c "${mb}M" >"$name"
orig_sum=$(cksum <"$name")

editor_pid() { pgrep -n -f -- "$bin $name"; }

wait_gone() { # pid
    for _ in $(seq 1 600); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.05; done
    return 1
}

work_files() { ls ~Nb*.tmp 2>/dev/null; }

start_editor() { # name
    e2e_run "clear; $bin $name"
    e2e_wait_for "30 31 32 33 34 35" || { echo "FAIL $1: the editor did not start"; exit 1; }
    pid=$(editor_pid)
}

# Insert one byte at offset 0 and type 0xab over it: the work file then holds the edit.
insert_and_type() { # name
    e2e_keys Insert
    e2e_expect_screen "$1: insert box" "Number of bytes to insert:"
    e2e_keys 1 Enter
    e2e_expect_screen "$1: zero byte inserted" "00 30 31 32 33" 60
    e2e_keys a b
    e2e_expect_screen "$1: change marked" "H*"
}

# 1. SIGTERM while a save rewrites the file in place (a second name keeps it from being
#    replaced): the save completes, then the program ends.
ln "$name" "other-$$.bin"
start_editor "in-place save"
insert_and_type "in-place save"
e2e_keys M-s
e2e_wait_for "Saving Work File..." 60
kill -TERM "$pid"
wait_gone "$pid"
e2e_expect "in-place save: SIGTERM ends the program" $? "still running"
sum=$(cksum <"$name")
[ "$(stat -c %s "$name")" = $((mb * 1048576 + 1)) ] && [ "$sum" != "$orig_sum" ] &&
    [ "$(head -c 1 "$name" | od -An -tx1 | tr -d ' ')" = ab ]
e2e_expect "in-place save: the file has the new content" $? "$(ls -l "$name"; work_files)"
[ -z "$(work_files)" ]
e2e_expect "in-place save: no work file left" $? "$(work_files)"
e2e_wait_shell
rm -f "other-$$.bin"

# 2. SIGHUP while a second insert builds its work file: the half-made one goes, the first
#    (the user's unsaved work) stays and is named after the terminal is back.
start_editor "copy"
e2e_keys Insert
e2e_expect_screen "copy: insert box" "Number of bytes to insert:"
e2e_keys 1 Enter
e2e_expect_screen "copy: first insert done" "00 ab 30 31 32" 60
kept=$(work_files)
e2e_keys Insert
e2e_expect_screen "copy: second insert box" "Number of bytes to insert:"
e2e_keys 1 Enter
e2e_wait_for "Creating Work File..." 60
kill -HUP "$pid"
wait_gone "$pid"
e2e_expect "copy: SIGHUP ends the program" $? "still running"
left=$(work_files)
# Caught during the copy, the first work file is the one left; a fast machine may have
# finished the second copy first, which then replaced it.
[ "$left" = "$kept" ] && [ -n "$kept" ] && [ "$(stat -c %s "$kept")" = $((mb * 1048576 + 2)) ] ||
    { [ "$(echo "$left" | wc -w)" = 1 ] && [ "$(stat -c %s "$left")" = $((mb * 1048576 + 3)) ]; }
e2e_expect "copy: one whole work file is left" $? "kept [$kept], now [$(ls -l ~Nb*.tmp 2>&1)]"
kept=$left
e2e_expect_screen "copy: the user is told where the work is" "Work can be recoverd in"
e2e_expect_screen "copy: the work file is named" "$kept"
e2e_run "clear; echo shell-back"
e2e_expect_screen "copy: the shell reads again" "shell-back"
rm -f ~Nb*.tmp

exit $E2E_FAIL
