#!/usr/bin/env bash
# Rows moved by the terminal itself (scroll region, line delete and insert) leave exactly
# the page: every row in its place after scrolling down and up again, colours included.
set -u
bin=$1
. "$(dirname "$0")/lib.sh"
e2e_start 80 25

# Rows of 20 bytes that name themselves: R000:abcdefghijklmno, R001:...
for i in $(seq 0 199); do printf 'R%03d:abcdefghijklmno' "$i"; done >rows.bin
e2e_run "$bin rows.bin"
e2e_expect_screen "opened" "R000:abcdefghijklmno"

# Every page row r shows row first + r; the status bar stays on the last row.
rows_from() { # name first
    local screen r want bad=""
    e2e_settle
    screen=$(e2e_screen)
    for r in $(seq 0 23); do
        want=$(printf 'R%03d:abcdefghijklmno' $(($2 + r)))
        echo "$screen" | sed -n "$((r + 1))p" | grep -qF "$want" || bad="$bad $r"
    done
    echo "$screen" | sed -n 25p | grep -qF "rows.bin" || bad="$bad status"
    e2e_expect "$1" "$([ -z "$bad" ] && echo 0 || echo 1)" "rows out of place:$bad
$screen"
}

for i in $(seq 1 23); do e2e_keys Down; done
e2e_keys Down Down Down
rows_from "three rows scrolled down" 3
e2e_keys Down
rows_from "and one more" 4
for i in $(seq 1 23); do e2e_keys Up; done
e2e_keys Up Up
rows_from "two rows scrolled back up" 2

# The cursor highlight (bright white on red, SGR 97;41) is on the first row only.
highlighted=$(e2e_screen -e | grep -c $'\e\\[97;41m\\|\e\\[97m\e\\[41m')
e2e_expect "one cursor highlight" "$([ "$highlighted" = 1 ] && echo 0 || echo 1)" \
    "$(e2e_screen -e | cat -v | head -n 5)"

e2e_keys M-x
e2e_wait_shell
exit $E2E_FAIL
