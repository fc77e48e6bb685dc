#!/usr/bin/env bash
# A FIFO named anywhere never blocks the editor: at start, as the configuration file and in
# every box that asks for a file. One with a reader is written as a printout.
set -u
bin=$(readlink -f "$1")
. "$(dirname "$0")/lib.sh"
e2e_start 80 25
chmod 755 "$E2E_DIR"

run_plain() { timeout -s KILL 20 setsid -w "$@" </dev/null 2>&1; }

mkfifo pipe
out=$(run_plain "$bin" pipe); status=$?
e2e_expect "FIFO at start refused" "$([ "$(printf '%s' "$out" | tail -n 1)" = "pipe: Illegal seek" ]; echo $?)" "got [$out]"
e2e_expect "FIFO at start: status 1" "$([ $status = 1 ]; echo $?)" "status $status"
mkfifo ro-pipe
chmod 444 ro-pipe
out=$(run_plain "${PLAIN_USER[@]}" "$bin" ro-pipe); status=$?
e2e_expect "read-only FIFO at start refused" \
    "$([ "$(printf '%s' "$out" | tail -n 1)" = "ro-pipe: Illegal seek" ] && [ $status = 1 ]; echo $?)" \
    "status $status, got [$out]"

# The colours' file is a FIFO: the defaults, and the page comes up.
printf 'ABCDEFGHIJKLMNOPQRST' >f.bin
mkdir -p cfg/nibla32
mkfifo cfg/nibla32/nibla32.cfg
e2e_run "clear; XDG_CONFIG_HOME=$E2E_DIR/cfg $bin f.bin"
e2e_expect_screen "FIFO as the configuration file" "  0%         0        0h  H f.bin"

# Each box refuses the FIFO at once and the editor goes on.
name_box() { # the box's title; the name typed; the key that confirms it
    e2e_wait_for "$1"
    for _ in $(seq 1 30); do e2e_keys BSpace; done
    e2e_tmux send-keys -t main -l "$2"
    e2e_keys "${3:-Enter}"
}
e2e_keys C-v
name_box "Select Paste File" pipe
e2e_expect_screen "paste: told at once" "Unable to read this paste file"
e2e_keys Enter
e2e_keys S-Right
e2e_settle
e2e_keys C-c
name_box "Select Copy File" pipe
e2e_expect_screen "copy: told at once" "Unable to open this file"
e2e_keys Enter
e2e_keys S-Right
e2e_settle
e2e_keys C-x
name_box "Select Cut File" pipe
e2e_expect_screen "cut: told at once" "Unable to open this file"
e2e_keys Enter
e2e_settle
e2e_keys C-p
name_box "Print to:" pipe F1
e2e_settle
# Still answering keys: the cursor moves on from where the two marks left it.
e2e_keys Right
e2e_expect_screen "the editor goes on" " 15%         3        3h  H f.bin"
e2e_expect "nothing cut" "$(cmp -s <(printf 'ABCDEFGHIJKLMNOPQRST') f.bin; echo $?)" "$(od -c f.bin)"
e2e_expect "no work file or printout left" "$([ "$(ls)" = "$(printf 'cfg\nf.bin\npipe\nro-pipe')" ]; echo $?)" "$(ls)"

# A FIFO with a reader is a destination like any other.
timeout 20 cat pipe >printed.txt &
reader=$!
e2e_keys C-p
e2e_wait_for "Print to:"
e2e_keys F1
e2e_settle
wait $reader
e2e_expect "printout through a FIFO" "$(grep -q '41 42 43 44 45 46 47 48' printed.txt; echo $?)" "$(cat printed.txt)"

e2e_keys M-x
e2e_wait_shell
e2e_expect "editor ended" $? "still running"
exit $E2E_FAIL
