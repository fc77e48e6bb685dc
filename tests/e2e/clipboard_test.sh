#!/usr/bin/env bash
# Alt+C puts the block on the clipboard through the terminal: tmux, with set-clipboard on,
# keeps what arrives as a paste buffer.
set -u
bin=$1
. "$(dirname "$0")/lib.sh"
e2e_start 80 25
e2e_tmux set-option -s set-clipboard on >/dev/null

python3 - <<'EOF2'
import base64
data = bytes((i * 37 + 5) & 0xFF for i in range(200))
open('f.bin', 'wb').write(data)
block = data[:64]
open('hex.txt', 'w').write('\n'.join(' '.join('%02X' % b for b in block[i:i + 16])
                                     for i in range(0, 64, 16)))
lines = [', '.join('0x%02x' % b for b in block[i:i + 12]) for i in range(0, 64, 12)]
open('c.txt', 'w').write('unsigned char data[64] = {\n' +
                         ',\n'.join('    ' + l for l in lines) + '\n};\n')
open('b64.txt', 'w').write(base64.b64encode(block).decode())
open('big.bin', 'wb').write(bytes(2 << 20))
EOF2

# The newest paste buffer equals the file; up to 5 seconds for it to arrive.
expect_buffer() { # name file
    local i
    for i in $(seq 1 100); do
        cmp -s <(e2e_tmux show-buffer 2>/dev/null) "$2" && break
        sleep 0.05
    done
    cmp -s <(e2e_tmux show-buffer 2>/dev/null) "$2"
    e2e_expect "$1" $? "buffer: [$(e2e_tmux show-buffer 2>&1 | head -c 300)]"
}

mark_64() {
    e2e_keys C-PageUp
    local keys=()
    for _ in $(seq 1 63); do keys+=(S-Right); done
    e2e_keys "${keys[@]}"
    e2e_expect_screen "64 bytes marked" "63       3fhB"
}

e2e_run "$bin f.bin"
e2e_expect_screen "opened" "05 2a 4f 74"
for form in h:hex.txt c:c.txt b:b64.txt; do
    mark_64
    e2e_keys M-c
    e2e_expect_screen "the form box" "Copy to the clipboard as:"
    e2e_keys "${form%%:*}"
    expect_buffer "Alt+C ${form%%:*}: the buffer holds ${form#*:}" "${form#*:}"
done
e2e_keys M-x
e2e_wait_shell

# 2 MiB: far over what a terminal takes in one sequence.
e2e_tmux delete-buffer 2>/dev/null
before=$(e2e_tmux list-buffers | wc -l)
e2e_run "$bin big.bin"
e2e_expect_screen "opened" "00 00 00 00"
e2e_keys C-PageUp S-C-PageDown
e2e_expect_screen "the whole file marked" "2097152   200000hB"
e2e_keys M-c b
e2e_expect_screen "a 2 MiB block is refused" "Too long for the clipboard: over 1 MiB of text."
e2e_keys Enter
e2e_expect "no buffer was made" "$([ "$(e2e_tmux list-buffers | wc -l)" = "$before" ]; echo $?)" \
    "$(e2e_tmux list-buffers)"
e2e_keys M-x
e2e_wait_shell

# The Linux console drops the sequence: the user is told so.
e2e_run "TERM=linux $bin f.bin"
e2e_expect_screen "opened on the console" "05 2a 4f 74"
e2e_keys M-c h
e2e_expect_screen "the console is named" "This terminal cannot set the clipboard (OSC 52)."
e2e_keys Enter M-x
e2e_wait_shell
exit $E2E_FAIL
