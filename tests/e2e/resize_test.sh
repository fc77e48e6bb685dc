#!/usr/bin/env bash
# The page follows the window: shrink and grow while a block is marked and a change is
# pending; the cursor's byte stays under the cursor and the status bar on the last row.
set -u
bin=$1
. "$(dirname "$0")/lib.sh"
e2e_start 80 25

name="resize-$$.bin"
LC_ALL=C awk 'BEGIN { for (i = 0; i < 5000; i++) printf "%c", (i * 7 + 3) % 256 }' >"$name"
cp "$name" orig.bin
e2e_run "$bin $name"
e2e_expect_screen "opened" "F1=Help"
for _ in $(seq 1 12); do e2e_keys Down; done
e2e_keys Right Right Right Right Right
e2e_settle
e2e_keys a b
e2e_settle
e2e_keys S-Right S-Right S-Right
e2e_expect_screen "block, change and cursor on 249" "  4%       249       f9hB H*"

# The hex digits under the terminal's cursor are those of byte 249 (0xd2).
under_cursor() {
    local x y
    x=$(e2e_tmux display-message -p -t main '#{cursor_x}')
    y=$(e2e_tmux display-message -p -t main '#{cursor_y}')
    e2e_screen | sed -n "$((y + 1))p" | cut -c "$((x + 1))-$((x + 2))"
}
status_last() { e2e_screen | tail -n 1 | grep -qF "249       f9hB H*"; }
# The new page comes once the editor had the resize signal: up to 5 seconds.
wait_until() {
    local i
    for i in $(seq 1 100); do
        "$@" && return 0
        sleep 0.05
    done
    return 1
}

for size in 120x40 60x20 45x15 132x50 80x25; do
    e2e_tmux resize-window -t main -x "${size%x*}" -y "${size#*x}"
    wait_until status_last
    e2e_settle
    lines=$(e2e_screen | wc -l)
    status_last
    e2e_expect "$size: status bar on the last row" $? "$(e2e_screen | tail -n 2)"
    [ "$lines" = "${size#*x}" ]
    e2e_expect "$size: the terminal has its new size" $? "$lines lines"
    [ "$(under_cursor)" = d2 ]
    e2e_expect "$size: the cursor's byte under the cursor" $? "[$(under_cursor)]:
$(e2e_screen)"
done
# Resized while stopped: the page follows when the editor runs again.
pid=$(pgrep -n -f -- "$bin $name")
kill -TSTP "$pid"
e2e_expect_screen "stopped" "Stopped"
e2e_tmux resize-window -t main -x 100 -y 30
e2e_run "fg"
row_of_25() { e2e_screen | head -n 1 | grep -Eq '^([0-9a-f]{2} ){25}[^ ]'; }
wait_until row_of_25
e2e_expect "resized while stopped: 25 bytes a row" $? "$(e2e_screen | head -n 1)"
[ "$(under_cursor)" = d2 ]
e2e_expect "resized while stopped: the cursor's byte under the cursor" $? "[$(under_cursor)]"

# 120 columns hold 30 bytes a row.
row_of_30() { e2e_screen | head -n 1 | grep -Eq '^([0-9a-f]{2} ){30}[^ ]'; }
e2e_tmux resize-window -t main -x 120 -y 40
wait_until row_of_30
e2e_expect "30 bytes a row at 120 columns" $? "$(e2e_screen | head -n 1)"
e2e_tmux resize-window -t main -x 80 -y 25
e2e_settle

# The block is still 246..249 and the change is pending: save it, cut, save, compare.
e2e_keys DC
e2e_expect_screen "the cut saves the pending change first" "Would you like to save"
e2e_keys y
e2e_expect_screen "cut asks for a file" "Select Cut File"
e2e_keys Enter
e2e_settle
e2e_keys M-s
cut_right() { cmp -s Nibla32.clp <(tail -c +247 orig.bin | head -c 4); }
saved_right() { cmp -s "$name" <(head -c 245 orig.bin; printf '\xab'; tail -c +251 orig.bin); }
wait_until cut_right
e2e_expect "the block cut is the one marked" $? "$(od -An -tx1 Nibla32.clp)"
wait_until saved_right
e2e_expect "the change and the cut saved" $? "$(cmp -l "$name" orig.bin | head -n 3)"
e2e_settle
e2e_keys Escape
e2e_expect_screen "confirm exit" "Would you like to exit?"
e2e_keys y
e2e_wait_shell
e2e_run "echo left-editor"
e2e_expect_screen "editor left" "left-editor"

exit $E2E_FAIL
