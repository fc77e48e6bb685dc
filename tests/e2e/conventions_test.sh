#!/usr/bin/env bash
# What terminal users expect: Goto and -o take 0x, -r opens read-only, printing without a
# spooler says so, and Alt keys as xterm's eight-bit meta sends them, F1 as the kitty
# protocol sends it and Shift+F2 reach the editor.
set -u
bin=$1
. "$(dirname "$0")/lib.sh"
e2e_start 80 25

head -c 1000 /dev/zero >zeros.bin
at_256=" 25%       256      100h"

e2e_run "clear; $bin zeros.bin"
e2e_expect_screen "editor up" "F1=Help"
e2e_keys F2
e2e_expect_screen "Goto box" "Goto Location"
e2e_tmux send-keys -t main -l "0x100"
e2e_keys Enter
e2e_expect_screen "Goto 0x100 is offset 256" "$at_256"
e2e_keys F2
e2e_expect_screen "Goto box again" "Goto Location"
e2e_tmux send-keys -t main -l "0X3e8"
e2e_keys Enter
e2e_expect_screen "Goto 0X3e8 is the end position" "100%      1000      3e8h"

# F1 as kitty and foot send it with their protocol on: CSI P alone.
e2e_tmux send-keys -t main -H 1b 5b 50
e2e_expect_screen "CSI P alone is F1" "Nibla/32 Help"
e2e_keys Escape
e2e_settle

# A save reaches the disk a moment after the key: wait for the byte rather than the screen.
first_byte_becomes() {
    for _ in $(seq 50); do
        od -An -tx1 -N1 zeros.bin | grep -q "$1" && return 0
        sleep 0.1
    done
    return 1
}

# xterm's eight-bit meta through tmux: Alt+S as the character U+00F3.
e2e_keys C-PgUp 4 1
e2e_tmux send-keys -t main -l "ó"
first_byte_becomes 41
e2e_expect "the character Alt+S sends saves" $? \
    "first byte $(od -An -tx1 -N1 zeros.bin)"
e2e_keys C-PgUp 4 2 S-F2
first_byte_becomes 42
e2e_expect "Shift+F2 saves" $? \
    "first byte $(od -An -tx1 -N1 zeros.bin)"
e2e_tmux send-keys -t main -l "ø"
e2e_wait_shell
e2e_expect "the character Alt+X sends leaves" $? "still running"

e2e_run "clear; $bin zeros.bin -o0x100"
e2e_expect_screen "-o0x100 starts on offset 256" "$at_256"
e2e_keys M-x
e2e_wait_shell

# -r: the file opens read-only without a question, and nothing in it changes.
cp zeros.bin before.bin
e2e_run "clear; $bin zeros.bin -r"
e2e_expect_screen "-r: editor up" "F1=Help"
e2e_settle
e2e_expect "-r: R in the status bar" \
    "$(e2e_screen | tail -n 1 | grep -q '^  0%         0        0h RH zeros.bin'; echo $?)" \
    "status [$(e2e_screen | tail -n 1)]"
e2e_keys 7
e2e_expect_screen "-r: a typed digit is refused" "Unable to change this READ ONLY file."
e2e_keys Enter M-s M-x
e2e_wait_shell
e2e_expect "-r: the file is unchanged" "$(cmp -s before.bin zeros.bin; echo $?)" "changed"

# Printing to lpt1: with no spooler on PATH.
mkdir nolp
e2e_run "clear; PATH=$E2E_DIR/nolp $bin zeros.bin"
e2e_expect_screen "no lp: editor up" "F1=Help"
e2e_keys C-p
e2e_expect_screen "Print box" "Print to: lpt1:"
e2e_keys F1
e2e_expect_screen "no lp: the printout is told to have failed" "Unable to open this file"
e2e_expect_screen "no lp: the printer is named" "lpt1:"
e2e_keys Enter
e2e_settle
e2e_screen | grep -qF "Unable to open this file"
e2e_expect "no lp: Enter closes the box" $((!$?)) "$(e2e_screen)"
e2e_keys M-x
e2e_wait_shell
e2e_expect "no lp: the editor ends" $? "still running"

exit $E2E_FAIL
