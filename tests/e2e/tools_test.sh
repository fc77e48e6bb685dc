#!/usr/bin/env bash
# Search from the command line and from the box, printing to a file, help starting Goto.
set -u
bin=$1
. "$(dirname "$0")/lib.sh"
e2e_start 80 25

# 1000 bytes: "needle" at 300, the bytes 41 42 43 at 700, dots elsewhere.
python3 - <<'EOF'
data = bytearray(b'.' * 1000)
data[300:306] = b'needle'
data[700:703] = b'ABC'
data[0] = 0x00
data[999] = 0xff
open('f.bin', 'wb').write(data)
EOF

e2e_run "$bin f.bin -sneedle"
e2e_expect_screen "-s lands on the string" " 30%       300      12ch  H "

# F3 shows the -s string; Backspace clears it, then hex digits and Enter.
e2e_keys F3
e2e_expect_screen "search box holds the -s string" "6e 65 65 64 6c 65"
for _ in 1 2 3 4 5 6; do e2e_keys BSpace; done
e2e_keys 4 1 4 2
e2e_expect_screen "hex entry shown as hex" "41 42      "
e2e_tmux send-keys -t main -l "43"
e2e_expect_screen "and as characters" "ABC"
e2e_keys Enter
e2e_expect_screen "found from the box" " 70%       700      2bch  H "

# A pending change at 700, then Ctrl+P to a file.
e2e_keys 6 6
e2e_expect_screen "change pending" " 70%       701      2bdh  H*"
e2e_keys C-p
e2e_expect_screen "print box" "Print to: lpt1:"
for _ in 1 2 3 4 5; do e2e_keys BSpace; done
e2e_tmux send-keys -t main -l "dump.txt"
e2e_keys F1
e2e_settle
python3 - <<'EOF' >expected.txt
import sys
data = bytearray(open('f.bin', 'rb').read())
data[700] = 0x66
out = bytearray()
for line in [b' \xfe Nibla/32 ', b' \xfe Release 1.2 Build 809 03/05/1999 ', b' ']:
    out += b'       ' + line + b'\r\n'
out += b'\r\n          f.bin\r\n\r\n'
for at in range(0, len(data), 16):
    row = data[at:at + 16]
    text = '%8x  ' % at
    for i in range(16):
        text += '%02x ' % row[i] if i < len(row) else '   '
        if i == 7:
            text += ' '
    text += ' '
    for i, b in enumerate(row):
        text += chr(b) if 0x20 <= b <= 0x7e else '.'
        if i == 7:
            text += ' '
    out += text.encode() + b'\r\n'
sys.stdout.buffer.write(out)
EOF
cmp dump.txt expected.txt
e2e_expect "printed dump byte for byte" $? "$(diff <(od -c dump.txt) <(od -c expected.txt) | head -n 20)"
cmp -s f.bin <(python3 -c "import sys; d=bytearray(b'.'*1000); d[300:306]=b'needle'; d[700:703]=b'ABC'; d[0]=0; d[999]=255; sys.stdout.buffer.write(d)")
e2e_expect "printing saved nothing" $? "$(od -c f.bin | head -n 5)"

# F1, then F2 in the help box: the Goto box comes up over the editor.
e2e_keys F1
e2e_expect_screen "help box" "Nibla/32 Help"
e2e_keys F2
e2e_expect_screen "goto from help" "Goto Location"
e2e_screen | grep -qF "Nibla/32 Help"
e2e_expect "help box gone before Goto" $((!$?)) "$(e2e_screen)"
e2e_tmux send-keys -t main -l "10"
e2e_keys Enter
e2e_expect_screen "went to offset 10" "  1%        10        ah  H*"

# Leave without saving.
e2e_keys M-x
e2e_expect_screen "confirm save" "Would you like to save"
e2e_keys n
e2e_wait_shell
e2e_run "echo left-editor"
e2e_expect_screen "editor left" "left-editor"

exit $E2E_FAIL
