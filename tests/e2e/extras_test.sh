#!/usr/bin/env bash
# The keys beyond the command table: undo and redo, backward search, replace, the data
# inspector and the second help page, each as the terminal sends it.
set -u
bin=$1
. "$(dirname "$0")/lib.sh"
e2e_start 80 25

# 1000 bytes: "key" at 100 and 600, dots elsewhere; the first bytes 01 02 03 04.
python3 - <<'EOF2'
data = bytearray(b'.' * 1000)
data[0:4] = bytes([1, 2, 3, 4])
data[100:103] = b'key'
data[600:603] = b'key'
open('f.bin', 'wb').write(data)
EOF2

e2e_run "$bin f.bin"
e2e_expect_screen "opened" "01 02 03 04 2e"

# Alt+Z and Alt+Y, sent as ESC and the letter.
e2e_keys a b c d
e2e_expect_screen "two bytes typed" "ab cd 03 04 2e"
e2e_keys M-z
e2e_expect_screen "Alt+Z undoes the last byte" "ab 02 03 04 2e"
e2e_keys M-z
e2e_expect_screen "and the one before" "01 02 03 04 2e"
e2e_expect_screen "nothing pending" "  0%         0        0h  H "
e2e_keys M-y
e2e_expect_screen "Alt+Y redoes" "ab 02 03 04 2e"

# Alt+I on the first byte, with its pending change.
e2e_keys M-i
e2e_expect_screen "Alt+I shows the inspector" "Data Inspector"
e2e_expect_screen "the pending byte read" "u16 683                  43778"
e2e_expect_screen "in binary" "bin 10101011"
e2e_keys Escape
e2e_settle
e2e_screen | grep -qF "Data Inspector"
e2e_expect "Esc closes the inspector" $((!$?)) "$(e2e_screen)"

# Shift+F4 with no string opens the box, then searches backwards from the end.
e2e_keys C-PageDown
e2e_settle
e2e_keys S-F4
e2e_expect_screen "Shift+F4 opens the search box" "Search For:"
e2e_keys 6 b 6 5 7 9 Enter
e2e_expect_screen "backward to the later key" " 60%       600      258h  H*"
e2e_keys S-F4
e2e_expect_screen "and on to the earlier one" " 10%       100       64h  H*"

# Alt+R from the cursor, with the stored string: both hits, all of them.
e2e_keys M-r
e2e_expect_screen "Alt+R opens the replace box" "Replace With:"
e2e_expect_screen "with the search bytes stored" "6b 65 79   "
e2e_keys Tab Enter
e2e_tmux send-keys -t main -l "KEY"
e2e_keys Enter
e2e_expect_screen "asks on the status row" "Replace? Yes, No, All, Esc"
e2e_keys a
e2e_expect_screen "replaced as a pending change" "4b 45 59 2e"
e2e_keys M-s
e2e_settle
python3 - <<'EOF2'
data = open('f.bin', 'rb').read()
assert data[0] == 0xab and data[100:103] == b'KEY' and data[600:603] == b'KEY', data[:4]
EOF2
e2e_expect "saved with the replacements and the byte" $? "$(od -c f.bin | head)"

# Shift+F1, then PgUp to the first page and PgDn back.
e2e_keys S-F1
e2e_expect_screen "Shift+F1 shows the second help page" "Nibla/32 Help 2"
e2e_expect_screen "listing the keys" "Search Back"
e2e_keys PageUp
e2e_expect_screen "PgUp turns to the first page" "Toggle Hex/ASCII"
e2e_keys PageDown
e2e_expect_screen "PgDn to the second" "Inspector..."
e2e_keys Escape
e2e_settle

e2e_keys M-x
e2e_wait_shell
e2e_expect "editor left" $? "$(e2e_screen)"

exit $E2E_FAIL
