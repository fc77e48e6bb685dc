#!/usr/bin/env bash
# Cut, paste, save, create and leave in a real terminal.
set -u
bin=$1
. "$(dirname "$0")/lib.sh"
e2e_start 80 25

# Mark three bytes with Shift+Right, cut them into a named file, paste them back further on.
printf 'ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789' >ab.bin
e2e_run "$bin ab.bin"
e2e_expect_screen "opened" "41 42 43 44 45"
e2e_keys S-Right S-Right
e2e_settle
e2e_keys C-x
e2e_expect_screen "cut asks for a file" "Select Cut File"
e2e_expect_screen "default clipboard name" "File: Nibla32.clp"
for _ in $(seq 1 11); do e2e_keys BSpace; done
e2e_tmux send-keys -t main -l "cut.clp"
e2e_keys Enter
e2e_expect_screen "bytes after the block move up" "44 45 46 47 48 49"
e2e_expect_screen "unsaved work marked" "  H*"
cmp -s <(printf 'ABC') cut.clp
e2e_expect "cut file holds the block" $? "$(od -c cut.clp 2>&1)"
cmp -s <(printf 'ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789') ab.bin
e2e_expect "file on disk untouched before saving" $? "$(od -c ab.bin)"

e2e_keys Right Right Right Right Right
e2e_settle
e2e_keys C-v
e2e_expect_screen "paste offers the name typed for the cut" "File: cut.clp"
e2e_keys Enter
e2e_expect_screen "pasted before the cursor" "44 45 46 47 48 41 42 43 49 4a"
e2e_keys M-s
# Saved when the unsaved-work mark goes; a settled screen alone can come before a slow fsync.
e2e_wait_for "H ab.bin" 30
cmp -s <(printf 'DEFGHABCIJKLMNOPQRSTUVWXYZ0123456789') ab.bin
e2e_expect "saved file" $? "$(od -c ab.bin)"
ls ~Nb*.tmp >/dev/null 2>&1
e2e_expect "no work file after saving" $((!$?)) "$(ls)"

# Two digits, Alt+S, then Esc and Y leave.
e2e_keys C-PgUp 3 1
e2e_settle
e2e_expect_screen "change marked" "  H*"
e2e_keys M-s
e2e_wait_for "H ab.bin" 30
[ "$(head -c 1 ab.bin)" = "1" ]
e2e_expect "typed byte saved" $? "$(od -c ab.bin | head -n 2)"
e2e_keys Escape
e2e_expect_screen "confirm exit" "Would you like to exit?"
e2e_keys y
e2e_wait_shell
e2e_run "echo left-editor"
e2e_expect_screen "editor left" "left-editor"

# A missing file is created with F1.
e2e_run "$bin new.bin"
e2e_expect_screen "create box" "This file doesn't exist."
e2e_keys F1
e2e_expect_screen "new file shown" "00 00 00 00 00"
e2e_expect_screen "new file status" "  0%         0        0h  H new.bin"
e2e_keys M-x
e2e_wait_shell
e2e_run "echo after-create"
e2e_expect_screen "left after create" "after-create"
cmp -s <(head -c 256 /dev/zero) new.bin
e2e_expect "256 zero bytes" $? "$(ls -l new.bin)"
ls ~Nb*.tmp >/dev/null 2>&1
e2e_expect "no work file after creating" $((!$?)) "$(ls)"

exit $E2E_FAIL
