#!/usr/bin/env bash
# A hundred PgDn sent at once: the editor handles the keys that are waiting before it
# draws, so it ends on the right page and writes far fewer bytes than a hundred pages.
set -u
bin=$1
. "$(dirname "$0")/lib.sh"
e2e_start 80 25

# Varied bytes, so that every page differs from the one before it in nearly every cell.
python3 -c 'import random,sys; sys.stdout.buffer.write(random.Random(30).randbytes(100000))' >rows.bin
hex_at() { od -An -tx1 -j "$1" -N 6 rows.bin | sed 's/^ //'; }
e2e_run "$bin rows.bin"
e2e_expect_screen "opened" "$(hex_at 0)"
e2e_settle

# Everything the program writes from here on, counted.
e2e_tmux pipe-pane -t main -o "cat >>'$E2E_DIR/out.bin'"
keys=()
for i in $(seq 1 100); do keys+=(PgDn); done
e2e_keys "${keys[@]}"
# A page down moves by 23 of the 24 rows: the last page starts at 46000.
e2e_wait_for "  46000  " 10
e2e_settle
screen=$(e2e_screen)
e2e_expect "the last page's first row" \
    "$(echo "$screen" | sed -n 1p | grep -qF "$(hex_at 46000)" && echo 0 || echo 1)" "$screen"
e2e_expect "the status row's offset" \
    "$(echo "$screen" | sed -n 25p | grep -qE '^ *[0-9]+% +46000 +b3b0h' && echo 0 || echo 1)" "$screen"
e2e_tmux pipe-pane -t main
written=$(stat -c %s out.bin 2>/dev/null || echo 0)
# A whole page is about 2700 bytes; every page drawn would make 270000.
e2e_expect "at most ten pages' worth written ($written bytes)" \
    "$([ "$written" -gt 0 ] && [ "$written" -le 30000 ] && echo 0 || echo 1)" "$written bytes"

e2e_keys M-x
e2e_wait_shell
exit $E2E_FAIL
