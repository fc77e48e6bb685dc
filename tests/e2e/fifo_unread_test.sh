#!/usr/bin/env bash
# A FIFO held open by a process that never reads it: a print into it is stopped by Esc, and
# a block copy left alone ends with its failure box; the editor answers keys throughout.
set -u
bin=$(readlink -f "$1")
. "$(dirname "$0")/lib.sh"
e2e_start 80 25

head -c 200000 /dev/urandom >f.bin
mkfifo pipe
# Open for reading and writing: never blocks, never reads.
sleep 600 3<>pipe &
holder=$!
trap 'kill $holder 2>/dev/null; e2e_stop' EXIT

e2e_run "clear; $bin f.bin"
e2e_expect_screen "editor up" "F1=Help"

name_box() { # the box's title; the name typed; the key that confirms it
    e2e_wait_for "$1"
    for _ in $(seq 1 30); do e2e_keys BSpace; done
    e2e_tmux send-keys -t main -l "$2"
    e2e_keys "${3:-Enter}"
}

e2e_keys C-p
name_box "Print to:" pipe F1
e2e_expect_screen "print: waits on the FIFO" "Printing..."
e2e_keys Escape
e2e_expect_screen "print: Esc stops it" "Print Canceled"
e2e_keys Enter

# The FIFO is still full: a block copy into it is left to give up by itself.
e2e_keys S-Right S-PageDown
e2e_settle
e2e_keys C-c
name_box "Select Copy File" pipe
e2e_wait_for "Unable to write this file" 20
e2e_expect_screen "copy: gives up with its box" "Unable to write this file"
e2e_expect_screen "copy: its own box" "Block Copy"
e2e_keys Enter
e2e_keys M-x
e2e_wait_shell
e2e_expect "editor ended" $? "still running"
exit $E2E_FAIL
