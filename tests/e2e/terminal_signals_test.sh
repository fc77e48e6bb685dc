#!/usr/bin/env bash
# The terminal comes back on every way out: SIGTERM, SIGHUP, SIGQUIT, suspend (Ctrl+Z,
# SIGTSTP, SIGTTIN, SIGTTOU) and resume; a resized window gets a page of its own.
set -u
bin=$1
. "$(dirname "$0")/lib.sh"
e2e_start 80 25
e2e_run "ulimit -c 0"

name="sig-$$.bin"
printf 'ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789' >"$name"
first_row="41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50 51 52 53 54 ABCDEFGHIJKLMNOPQRST"

editor_pid() { pgrep -n -f -- "$bin $name"; }

# The shell's terminal as it was: normal screen, cursor shown, modes of a line editor.
expect_terminal_back() { # name
    e2e_settle
    e2e_expect "$1: alternate screen left" \
        "$(e2e_tmux display-message -p -t main '#{alternate_on}' | grep -qx 0; echo $?)" "still on"
    e2e_expect "$1: cursor visible" \
        "$(e2e_tmux display-message -p -t main '#{cursor_flag}' | grep -qx 1; echo $?)" "hidden"
    e2e_run "clear; stty -a | tr ' ' '\n' | grep -x -e icanon -e echo -e isig -e ixon | sort | tr '\n' ' '; echo"
    e2e_expect_screen "$1: modes back" "echo icanon isig ixon"
}

start_editor() { # name
    e2e_run "clear; $bin $name"
    e2e_expect_screen "$1: page shown" "$first_row"
}

for sig in TERM HUP QUIT; do
    start_editor "SIG$sig"
    pid=$(editor_pid)
    kill -"$sig" "$pid"
    for _ in $(seq 1 40); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    e2e_expect "SIG$sig ends the program" "$(kill -0 "$pid" 2>/dev/null; [ $? != 0 ]; echo $?)" "still running"
    expect_terminal_back "SIG$sig"
done

# Ctrl+Z suspends as in every terminal program: the shell's modes while stopped, the
# editor's again after fg, with the page drawn anew.
e2e_run "clear; stty -g >modes-before"
start_editor "Ctrl+Z"
e2e_keys Right
e2e_expect_screen "Ctrl+Z: the cursor moved" "  2%         1        1h  H $name"
e2e_keys C-z
e2e_expect_screen "Ctrl+Z stops" "Stopped"
expect_terminal_back "Ctrl+Z"
e2e_run "clear; stty -g >modes-stopped; cmp -s modes-before modes-stopped && echo modes-same"
e2e_expect_screen "Ctrl+Z: stty -g at the prompt as before" "modes-same"
e2e_run "fg"
e2e_expect_screen "Ctrl+Z then fg: page repainted" "$first_row"
e2e_expect_screen "Ctrl+Z then fg: status row" "  2%         1        1h  H $name"
e2e_keys Left
e2e_expect_screen "Ctrl+Z then fg: keys reach the editor" "  0%         0        0h  H $name"
e2e_settle
e2e_expect "Ctrl+Z then fg: nothing typed into the file" \
    "$(printf 'ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789' | cmp -s - "$name"; echo $?)" "file changed"

kill -TSTP "$(editor_pid)"
e2e_expect_screen "SIGTSTP stops" "Stopped"
expect_terminal_back "SIGTSTP"
e2e_run "fg"
e2e_expect_screen "resumed: page repainted" "$first_row"
e2e_expect_screen "resumed: status row" "  0%         0        0h  H $name"

# SIGTTIN and SIGTTOU sent from outside stop the program as SIGTSTP does.
for sig in TTIN TTOU; do
    kill -"$sig" "$(editor_pid)"
    e2e_expect_screen "SIG$sig stops" "Stopped"
    expect_terminal_back "SIG$sig"
    e2e_run "fg"
    e2e_expect_screen "SIG$sig resumed: page repainted" "$first_row"
done
# Resumed in the background, it stops again when it reaches for the terminal, and comes
# back whole in front.
kill -TSTP "$(editor_pid)"
e2e_expect_screen "stopped to go to the background" "Stopped"
e2e_run "clear; bg; sleep 0.3; jobs"
e2e_expect_screen "in the background: stopped by the terminal" "Stopped"
expect_terminal_back "background"
e2e_run "fg"
e2e_expect_screen "in front again: page repainted" "$first_row"
e2e_expect_screen "in front again: status row" "  0%         0        0h  H $name"

e2e_tmux resize-window -t main -x 60 -y 15
# The page is laid out again for 60 columns; below 20 rows the status bar keeps the last row.
e2e_expect_screen "smaller window: 15 bytes a row" \
    "41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f ABCDEFGHIJKLMNO"
e2e_settle
e2e_expect "smaller window: status bar on the last row" \
    "$(e2e_screen | tail -n 1 | grep -q -- "  0%         0        0h  H $name"; echo $?)" \
    "last row is [$(e2e_screen | tail -n 1)]"
e2e_tmux resize-window -t main -x 80 -y 25
e2e_expect_screen "window back: status row repainted" "  0%         0        0h  H $name"
e2e_expect_screen "window back: first row" "$first_row"

e2e_keys M-x
e2e_settle
expect_terminal_back "Alt+X after resume"

exit $E2E_FAIL
