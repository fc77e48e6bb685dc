#!/usr/bin/env bash
# SIGKILL while a save rewrites the file in place (a second name keeps it from being
# replaced): the next start says so before anything else; Esc leaves both files and names
# the work file, F1 finishes the save from it.
set -u
bin=$(readlink -f "$1")
. "$(dirname "$0")/lib.sh"
e2e_start 80 25
e2e_run "unset HISTFILE; ulimit -c 0"

mb=128
name="big-$$.bin"
yes 0123456789abcdef | head -c "${mb}M" >"$name"
ln "$name" "other-$$.bin"
old_sum=$(cksum <"$name")
new_sum=$({ printf 'A\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0'; cat "$name"; } | cksum)

editor_pid() { pgrep -n -f -- "$bin $name"; }
wait_gone() { # pid
    for _ in $(seq 1 600); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.05; done
    return 1
}

e2e_run "clear; $bin $name"
e2e_expect_screen "editor up" "30 31 32 33 34 35"
pid=$(editor_pid)
e2e_keys Insert
e2e_expect_screen "insert box" "Number of bytes to insert:"
e2e_keys 1 6 Enter
e2e_expect_screen "inserted" "00 00 00 00 30 31" 60
e2e_keys 4 1 M-s
e2e_wait_for "Saving Work File..." 60
kill -KILL "$pid"
wait_gone "$pid"
e2e_expect "killed" $? "still running"
e2e_wait_shell
note=$(ls ~Nb*.not 2>/dev/null)
work=$(ls ~Nb*.tmp 2>/dev/null)
sum=$(cksum <"$name")
if [ -z "$note" ]; then
    # The rewrite was done before the kill landed.
    [ "$sum" = "$old_sum" ] || [ "$sum" = "$new_sum" ]
    e2e_expect "no note: the file is old or new" $? "$(ls -l)"
    echo "ok   (the save had ended before the kill)"
    exit $E2E_FAIL
fi

e2e_run "clear; $bin $name"
e2e_expect_screen "told before anything else" "Interrupted Save"
e2e_expect_screen "the work file is named" "$work"
e2e_keys Escape
e2e_wait_shell
e2e_expect_screen "Esc: named after the end" "Work can be recoverd in"
[ "$(cksum <"$name")" = "$sum" ] && [ -f "$work" ] && [ -f "$note" ]
e2e_expect "Esc leaves both as they are" $? "$(ls -l)"

e2e_run "clear; $bin $name"
e2e_expect_screen "asked again" "Interrupted Save"
e2e_keys F1
e2e_expect_screen "then the editor, on the new content" "41 00 00 00 00 00" 60
e2e_keys M-x
e2e_wait_shell
[ "$(cksum <"$name")" = "$new_sum" ]
e2e_expect "F1: exactly the new content" $? "$(head -c 32 "$name" | od -An -tx1)"
[ -z "$(ls ~Nb* 2>/dev/null)" ]
e2e_expect "neither note nor work file left" $? "$(ls -l)"
[ "$(cksum <"other-$$.bin")" = "$new_sum" ]
e2e_expect "the other name sees it too" $? "$(ls -li)"
exit $E2E_FAIL
