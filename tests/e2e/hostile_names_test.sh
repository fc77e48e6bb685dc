#!/usr/bin/env bash
# Names and arguments made of escape sequences never reach the terminal raw: every message
# printed after the end, and the dump header, show them escaped.
set -u
bin=$(readlink -f "$1")
. "$(dirname "$0")/lib.sh"

declare -A hostile=(
    [osc0]=$'t\e]0;HACKED\a'
    [osc52]=$'b\e]52;c;R0xPQg==\a'
    [csi2j]=$'c\e[2J'
    [dcs]=$'d\eP$qm\e\\'
    [c1csi]=$'e\x9b2J'
    [c1osc]=$'f\x9d0;X\x9c'
    [utf8c1]=$'g\xc2\x9b2J'
    [notutf8]=$'h\xff\xfe'
    [rlo]=$'i\xe2\x80\xaetxt_exe'
    [zerowidth]=$'j\xe2\x80\x8bk\xe2\x80\x8d\xef\xbb\xbf\xe2\x80\xa8'
)
# What some of the names must look like in every message.
osc52_shown='b\x1b]52;c;R0xPQg==\x07'
declare -A shown=(
    [osc52]=$osc52_shown
    [rlo]='i\u202etxt_exe'
    [zerowidth]='j\u200bk\u200d\ufeff\u2028'
)

# No terminal: setsid leaves the program without one, as in a script or a cron job.
run_plain() { timeout -s KILL 20 setsid -w "$@" </dev/null 2>&1; }
# Printable ASCII only; with latin: also the bytes a Latin-1 terminal prints (0xA0..0xFF).
ascii_only() { [ -z "$(printf '%s' "$1" | tr -d '\n' | LC_ALL=C tr -d " -~${2:+\240-\377}")" ]; }

work=$(mktemp -d)
chmod 755 "$work"
cd "$work" || exit 1
printf 'abc' >f.bin
fail=0
latin=
check_text() { # name text [expected piece]
    if ! ascii_only "$2" $latin; then
        echo "FAIL $1: raw control bytes in [$(printf '%s' "$2" | od -c | head -n 5)]"
        fail=1
    elif [ -n "${3:-}" ] && [[ "$2" != *"$3"* ]]; then
        echo "FAIL $1: [$2] lacks [$3]"
        fail=1
    else
        echo "ok   $1"
    fi
}

for kind in "${!hostile[@]}"; do
    h=${hostile[$kind]}
    want=${shown[$kind]:-}
    export LANG=C.UTF-8
    check_text "$kind: Invalid Argument" "$(run_plain "$bin" f.bin "$h")" "${want:+Invalid Argument: '$want'}"
    check_text "$kind: Invalid Option" "$(run_plain "$bin" f.bin "-q$h")" "${want:+Invalid Option: '-q$want'}"
    check_text "$kind: Invalid Offset" "$(run_plain "$bin" f.bin "-o$h")"
    check_text "$kind: usage line" "$(run_plain bash -c 'exec -a "$0" "$1"' "$h" "$bin")" "${want:+usage: $want <filename>}"
    : >"$h"
    check_text "$kind: File empty" "$(run_plain "$bin" "$h")" "${want:+$want: File empty}"
    printf 'x' >"$h"
    check_text "$kind: no terminal" "$(run_plain "$bin" "$h")" "${want:+$want: No terminal to edit on}"
    chmod 000 "$h"
    check_text "$kind: unreadable" \
        "$(run_plain "${PLAIN_USER[@]}" "$bin" "$h")" \
        "${want:+$want: Permission denied}"
    rm -f "$h"
    check_text "$kind: missing file, no terminal" "$(run_plain "$bin" "$h")" "${want:+$want: No terminal to edit on}"
    mkdir "$h"
    check_text "$kind: directory" "$(run_plain "$bin" "$h")" "${want:+$want: Is a directory}"
    rmdir "$h"
    # A locale that is not UTF-8 still escapes the C0 and C1 controls.
    export LANG=C
    latin=1
    check_text "$kind: Invalid Argument, C locale" "$(run_plain "$bin" f.bin "$h")"
    latin=
done
cd / && rm -rf "$work"

# On a real terminal: the title, tmux's buffers (OSC 52) and the screen stay as they were.
e2e_start 80 25
e2e_tmux set-option -s set-clipboard on >/dev/null
printf 'abc' >f.bin
mkdir "${hostile[osc0]}"
: >"${hostile[csi2j]}"
printf 'A' >"${hostile[osc52]}"
title_before=$(e2e_tmux display-message -p -t main '#{pane_title}')
{
    declare -p hostile
    echo "bin=$bin"
    echo 'if [ "${1:-}" = wipe ]; then "$bin" f.bin "${hostile[csi2j]}"; "$bin" "${hostile[csi2j]}"; exit; fi'
    echo 'for h in "${hostile[@]}"; do "$bin" f.bin "$h"; "$bin" f.bin "-q$h"; "$bin" f.bin "-o$h"; done'
    echo '"$bin" "${hostile[osc0]}"; "$bin" "${hostile[csi2j]}"; (exec -a "${hostile[osc52]}" "$bin")'
    echo 'echo "done-$?"'
} >messages.sh
e2e_run "echo keep-this-line"
e2e_wait_for keep-this-line
e2e_run "bash messages.sh wipe; echo wipe-done"
e2e_expect_screen "messages printed" "wipe-done"
e2e_expect_screen "screen not wiped" "keep-this-line"
e2e_expect_screen "argument shown escaped" "Invalid Argument: 'c\x1b[2J'"
e2e_run "clear; bash messages.sh"
e2e_expect_screen "every message printed" "done-255"
e2e_expect_screen "program name shown escaped" "usage: $osc52_shown <filename>"

# The dump header: the name as the dump shows bytes.
e2e_run "clear; $bin b*"
e2e_expect_screen "editor started on the hostile name" "  0%         0        0h  H b"
e2e_keys C-p
e2e_wait_for "Print to:"
e2e_keys BSpace BSpace BSpace BSpace BSpace
e2e_tmux send-keys -t main -l "dump.txt"
e2e_keys F1
e2e_settle
e2e_keys M-x
e2e_wait_shell
e2e_run "clear; cat dump.txt; echo cat-done"
e2e_expect_screen "dump header" "b.]52;c;R0xPQg==."
e2e_expect_screen "dump shown" "cat-done"
# A name that would read backwards.
printf 'B' >"${hostile[rlo]}"
e2e_run "clear; $bin i*"
e2e_expect_screen "editor started on the reversing name" "  0%         0        0h  H i"
e2e_keys C-p
e2e_wait_for "Print to:"
e2e_keys BSpace BSpace BSpace BSpace BSpace
e2e_tmux send-keys -t main -l "dump2.txt"
e2e_keys F1
e2e_settle
e2e_keys M-x
e2e_wait_shell
e2e_expect "dump header without the override" \
    "$(grep -q 'i.txt_exe' dump2.txt && ! grep -q $'\xe2\x80\xae' dump2.txt; echo $?)" \
    "dump: $(head -n 3 dump2.txt | od -c | head -n 5)"

e2e_expect "title untouched" \
    "$([ "$(e2e_tmux display-message -p -t main '#{pane_title}')" = "$title_before" ]; echo $?)" \
    "title is [$(e2e_tmux display-message -p -t main '#{pane_title}')]"
e2e_expect "no clipboard buffer" "$([ -z "$(e2e_tmux list-buffers)" ]; echo $?)" \
    "buffers: $(e2e_tmux list-buffers)"

[ $fail = 0 ] && exit $E2E_FAIL
exit 1
