#!/usr/bin/env bash
# The mouse as the terminal reports it, the layouts of Alt+V, the encodings of Alt+E, a
# UTF-8 file name and windows below 50 x 20, in a real terminal.
set -u
bin=$1
. "$(dirname "$0")/lib.sh"
e2e_start 80 25

# 1000 bytes, byte i = i * 7 mod 256; 0xc1 (EBCDIC "A") first.
python3 - <<'EOF2'
data = bytearray((i * 7) & 0xFF for i in range(1000))
data[0] = 0xC1
data[16:19] = b'\xc1\xc2\xc3'
open('f.bin', 'wb').write(data)
open('seq1000.bin', 'wb').write(bytes(i & 0xFF for i in range(1000)))
open('\u00fcn\u00efc\u00f8d\u00e9.bin', 'wb').write(b'name')
EOF2

flags() { e2e_tmux display-message -p -t main '#{mouse_sgr_flag}#{mouse_button_flag}'; }
mouse() { e2e_tmux send-keys -t main -l "$(printf '\033[<%s' "$1")"; e2e_settle; }

e2e_run "$bin f.bin"
e2e_expect_screen "opened" "c1 07 0e 15"
[ "$(flags)" = 11 ]
e2e_expect "SGR mouse reports of drags asked for" $? "flags $(flags)"

# Click: row 3, column 16 (from 1) is byte 45's digits; then a character on row 2.
mouse "0;16;3M"
mouse "0;16;3m"
e2e_expect_screen "a click puts the cursor on the byte" "  4%        45       2dh  H "
mouse "0;68;2M"
mouse "0;68;2m"
e2e_expect_screen "a click in the character pane switches to it" "  2%        27       1bh  A "
# Drag from byte 2 to byte 24: a block, as Shift would mark it.
mouse "0;7;1M"
mouse "32;10;1M"
mouse "32;13;2M"
mouse "0;13;2m"
e2e_expect_screen "a drag marks a block" "  2%        24       18hB H "
# The wheel: three rows a notch, the cursor keeping its cell.
mouse "65;40;10M"
e2e_expect_screen "the wheel scrolls three rows" "  8%        84       54h  H "
mouse "64;40;10M"
e2e_expect_screen "and back" "  2%        24       18h  H "
[ "$(e2e_screen | head -n 1 | cut -c 1-8)" = "c1 07 0e" ]
e2e_expect "nothing typed by the reports" $? "$(e2e_screen | head -n 1)"

# Alt+V at 80 x 25: the offset column with 16 bytes a row.
e2e_keys M-v
e2e_expect_screen "Alt+V: offsets and 16 bytes a row" "00000010  c1 c2 c3 85"
e2e_keys Down S-Right S-Right
e2e_expect_screen "movement and marking in it" "  4%        42       2ahB H "
e2e_tmux resize-window -t main -x 120 -y 40
e2e_expect_screen "120 x 40 keeps it" "00000020  e0 e7 ee f5"
e2e_keys M-v
row_of_30() { e2e_screen | head -n 1 | grep -Eq '^([0-9a-f]{2} ){30}[^ ]'; }
e2e_wait_for "      " >/dev/null
for i in $(seq 1 40); do row_of_30 && break; sleep 0.05; done
row_of_30
e2e_expect "120 columns do not hold 32: back to 30 bytes a row" $? "$(e2e_screen | head -n 1)"
e2e_keys M-v
e2e_expect_screen "and to the offsets again, the cursor on its row" "00000010  c1 c2 c3 85 8c"
e2e_keys C-End S-Up
e2e_expect_screen "page end and a marked row up" " 62%       623      26fhB H "

# Alt+E three times: EBCDIC, C1 shows as A.
e2e_keys M-e M-e M-e
e2e_expect_screen "EBCDIC named on the status row" "EBCDIC 037 F1=Help"
[ "$(e2e_screen | head -n 1 | cut -c 60-62)" = ABC ]
e2e_expect "EBCDIC c1 c2 c3 show as ABC" $? "$(e2e_screen | head -n 1)"
# In EBCDIC an e acute is a character to type (0x51), not xterm's eight-bit Alt+I.
e2e_keys Tab
e2e_settle
e2e_tmux send-keys -t main -l "$(printf '\303\251')"
e2e_expect_screen "e acute typed in EBCDIC" " 62%       624      270h  A*"
e2e_screen | grep -qF "Data Inspector"
e2e_expect "no inspector" $((!$?)) "$(e2e_screen)"
e2e_screen | grep -qF "00000260  "
e2e_expect "its row shown" $? "$(e2e_screen)"
[ "$(e2e_screen | grep '^0000026' | tail -n 1 | cut -c 56-57)" = 51 ]
e2e_expect "as the byte 0x51" $? "$(e2e_screen | grep '^0000026')"
e2e_keys M-z Tab
e2e_expect_screen "undone" " 62%       623      26fh  H "
e2e_tmux resize-window -t main -x 80 -y 25
e2e_settle
e2e_keys M-x
e2e_wait_shell
[ "$(flags)" = 00 ]
e2e_expect "the mouse is off after the editor" $? "flags $(flags)"
grep -qx "layout=offsets16" .config/nibla32/nibla32.set && grep -qx "encoding=EBCDIC 037" .config/nibla32/nibla32.set
e2e_expect "layout and encoding kept beside the colours" $? "$(cat .config/nibla32/nibla32.set 2>&1)"
[ ! -e .config/nibla32/nibla32.cfg ]
e2e_expect "the colours file is not written" $? "$(ls -la .config/nibla32)"

# The next run starts in them; -m leaves the mouse to the terminal.
e2e_run "clear; $bin f.bin -m"
e2e_expect_screen "remembered" "00000000  c1 07 0e 15"
e2e_expect_screen "remembered encoding" "EBCDIC 037 F1=Help"
[ "$(flags)" = 00 ]
e2e_expect "-m asks for no mouse" $? "flags $(flags)"
e2e_keys M-v M-e
e2e_expect_screen "both back to the first" "c1 07 0e 15 1c"
e2e_keys M-x
e2e_wait_shell

# A signal that ends the editor turns the mouse off too.
e2e_run "clear; $bin f.bin"
e2e_expect_screen "started again" "F1=Help"
[ "$(flags)" = 11 ]
e2e_expect "the mouse on" $? "flags $(flags)"
kill -TERM "$(pgrep -n -f -- "$bin f.bin")"
e2e_wait_shell
[ "$(flags)" = 00 ]
e2e_expect "SIGTERM turns the mouse off" $? "flags $(flags)"

# A UTF-8 name, by its characters (o with stroke is not in code page 437).
e2e_run "clear; $bin $(printf '\303\274n\303\257c\303\270d\303\251.bin')"
e2e_expect_screen "the UTF-8 name by its characters" "$(printf '\303\274n\303\257c?d\303\251.bin')"
e2e_keys M-x
e2e_wait_shell

# Below 50 x 20 the page has only the rows the window shows; the cursor stays on them.
under_cursor() {
    local x y
    x=$(e2e_tmux display-message -p -t main '#{cursor_x}')
    y=$(e2e_tmux display-message -p -t main '#{cursor_y}')
    e2e_screen | sed -n "$((y + 1))p" | cut -c "$((x + 1))-$((x + 2))"
}
for size in 100x15 40x15; do
    e2e_tmux resize-window -t main -x "${size%x*}" -y "${size#*x}"
    # The shell sees the new size before the editor starts in it.
    e2e_run "clear; stty size"
    e2e_wait_for "${size#*x} ${size%x*}" >/dev/null
    e2e_run "clear; $bin seq1000.bin"
    e2e_expect_screen "$size: opened" "F1=Help"
    e2e_settle
    per_row=$((${size%x*} / 4))
    for i in $(seq 1 14); do e2e_keys Down; done
    at=$((14 * per_row))
    e2e_expect_screen "$size: Down x14" "$(printf '%9d' $at)"
    e2e_settle
    [ "$(under_cursor)" = "$(printf '%02x' $((at & 255)))" ]
    e2e_expect "$size: the cursor's byte is shown under the cursor" $? "[$(under_cursor)]
$(e2e_screen)"
    e2e_screen | tail -n 1 | grep -qF "$(printf '%9d' $at)"
    e2e_expect "$size: the status bar on the last row" $? "$(e2e_screen | tail -n 2)"
    e2e_keys 4 1
    e2e_settle
    [ "$(e2e_screen | grep -c '^.*41 ')" -ge 1 ]
    e2e_expect "$size: the typed byte is shown" $? "$(e2e_screen)"
    e2e_keys Escape
    e2e_expect_screen "$size: asks to save" "Would you like to save"
    e2e_keys n
    e2e_wait_shell
done

exit $E2E_FAIL
