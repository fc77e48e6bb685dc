#!/usr/bin/env bash
# With 24-bit colour the frames use relative cursor moves, backspaces and swapped colours
# (SGR 7); what the terminal shows after many small frames is exactly what a repaint of
# the whole page shows, every cell's character and colours.
set -u
bin=$1
. "$(dirname "$0")/lib.sh"
e2e_start 80 25

python3 -c 'import sys; sys.stdout.buffer.write(bytes((i * 37 + 11) % 256 for i in range(4000)))' >f.bin
e2e_run "COLORTERM=truecolor $bin f.bin"
e2e_expect_screen "opened" "0b 30 55 7a"

# Each cell as the colours it is shown in, whatever SGR form put them there.
shown() {
    e2e_settle
    e2e_screen -e | python3 -c '
import re, sys
vga = {(0,0,0):0,(0,0,170):1,(0,170,0):2,(0,170,170):3,(170,0,0):4,(170,0,170):5,(170,85,0):6,
       (170,170,170):7,(85,85,85):8,(85,85,255):9,(85,255,85):10,(85,255,255):11,(255,85,85):12,
       (255,85,255):13,(255,255,85):14,(255,255,255):15}
def colour(p, i):
    if p[i + 1] == 5:
        return {16: 0, 231: 15}.get(p[i + 2], "index%d" % p[i + 2]), 3
    return vga.get(tuple(p[i + 2:i + 5]), "rgb%s" % p[i + 2:i + 5]), 5
# tmux carries the attributes of one line into the next.
fg = bg = None
rev = False
for line in sys.stdin.read().split("\n")[:25]:
    out = []
    for part in re.split(r"(\x1b\[[0-9;:]*m)", line):
        if part.startswith("\x1b["):
            p = [int(x) if x else 0 for x in re.split("[;:]", part[2:-1])] or [0]
            i = 0
            while i < len(p):
                v = p[i]
                if v == 0: fg = bg = None; rev = False; i += 1
                elif v == 7: rev = True; i += 1
                elif v == 27: rev = False; i += 1
                elif v in (38, 48):
                    c, n = colour(p, i)
                    if v == 38: fg = c
                    else: bg = c
                    i += n
                else: out.append("?sgr%d" % v); i += 1
            continue
        for ch in part:
            out.append("%s/%s/%s" % (ch, *((bg, fg) if rev else (fg, bg))))
    print(" ".join(out))
'
}

for k in Right Right Right Down Left Down Down Right Up Right Right Right Right Right Right \
    Right End Home Down Down Down Left Left; do
    e2e_keys "$k"
done
for i in $(seq 1 24); do e2e_keys Down; done
e2e_keys Up Right Right Left
after_frames=$(shown)
echo "$after_frames" | grep -q '?sgr\|index\|rgb'
e2e_expect "only exact VGA colours" "$([ $? = 1 ] && echo 0 || echo 1)" \
    "$(echo "$after_frames" | grep -o '[^ ]*?sgr[^ ]*\|[^ ]*index[^ ]*\|[^ ]*rgb[^ ]*' | head -n 3)"

# A size change repaints the whole page.
e2e_tmux resize-window -t main -x 81 -y 25
sleep 0.3
e2e_tmux resize-window -t main -x 80 -y 25
repainted=$(shown)
[ "$after_frames" = "$repainted" ]
e2e_expect "small frames leave what a repaint shows" $? \
    "$(diff <(echo "$after_frames" | tr ' ' '\n') <(echo "$repainted" | tr ' ' '\n') | head -n 8)"

e2e_keys M-x
e2e_wait_shell
exit $E2E_FAIL
