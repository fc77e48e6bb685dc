#!/usr/bin/env bash
# Alt+A: every hit of a masked string, the list, Enter to one, the colours until Esc.
set -u
bin=$1
. "$(dirname "$0")/lib.sh"
e2e_start 80 25

# 4096 dots; "MZ" headers at 0x100, 0x800 and 0xF00 with other bytes between, one near miss.
python3 - <<'EOF'
data = bytearray(b'.' * 4096)
for at, mid in ((0x100, b'\x90\x00'), (0x800, b'\xe8\x01'), (0xf00, b'AB')):
    data[at:at + 6] = b'MZ' + mid + b'PE'
data[0x400:0x406] = b'MZ\x00\x00PF'
open('f.bin', 'wb').write(data)
EOF
cp f.bin before.bin

e2e_run "$bin f.bin"
e2e_expect_screen "editor up" "f.bin"
# No string yet: Alt+A opens the Search box; a mask typed in hex.
e2e_keys M-a
e2e_expect_screen "search box" "Search For:"
e2e_tmux send-keys -t main -l "4d5a????5045"
e2e_expect_screen "the mask as typed" "4d 5a ?? ?? 50 45"
e2e_keys Enter
e2e_expect_screen "count box" "3 hits"
e2e_expect_screen "hex and decimal" "800h             2048"
e2e_screen | grep -qF "400h"
e2e_expect "the near miss is not listed" $((!$?)) "$(e2e_screen)"

e2e_keys Down Enter
e2e_expect_screen "Enter went to the second hit" "      2048      800h"
e2e_screen -e | grep -q '46m'
e2e_expect "hits coloured black on cyan" $? "$(e2e_screen -e | head -n 5 | od -c | head)"

e2e_keys Escape
e2e_settle
e2e_screen -e | grep -q '46m'
e2e_expect "Esc took the colours" $((!$?)) "$(e2e_screen -e | head -n 5 | od -c | head)"
e2e_screen | grep -qF "Would you like"
e2e_expect "and asked nothing" $((!$?)) "$(e2e_screen)"

e2e_keys M-x
e2e_wait_shell
cmp -s f.bin before.bin
e2e_expect "the file is untouched" $? ""
exit $E2E_FAIL
