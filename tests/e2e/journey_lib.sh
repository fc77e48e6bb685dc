# The keys journey shared by the real-terminal tests. The harness that sources this file
# defines `press KEY...` (xdotool key names) and starts the terminal on the driver script
# that journey_driver writes; the journey then checks the effect of each key on disk.
J_FAIL=0

j_expect() { # name status detail
    if [ "$2" != 0 ]; then
        echo "FAIL $1: $3"
        J_FAIL=1
    else
        echo "ok   $1"
    fi
}

# Waits for a condition (shell code, evaluated each time) to hold: up to 5 seconds, or the
# seconds given.
j_until() {
    local i
    for i in $(seq 1 $((${2:-5} * 20))); do
        eval "$1" && return 0
        sleep 0.05
    done
    return 1
}

j_size() { stat -c %s "$1" 2>/dev/null || echo -1; }
j_byte() { od -An -tx1 -j "$2" -N 1 "$1" | tr -d ' \n'; }

# The editor is idle when its process sleeps in poll() three times in a row: every key
# sent so far has been read and handled.
j_idle() {
    local pid n=0 i
    pid=$(cat "$J_DIR/pid$J_RUN" 2>/dev/null) || return 1
    sleep 0.1
    for i in $(seq 1 200); do
        [ -d /proc/$pid ] || return 1
        if grep -q poll "/proc/$pid/wchan" 2>/dev/null; then
            n=$((n + 1))
            [ $n -ge 3 ] && return 0
        else
            n=0
        fi
        sleep 0.03
    done
    return 1
}

# Writes the data file and the script the terminal runs: the terminal's modes are read
# before and after each run, the editor's pid is left for j_idle.
journey_driver() { # editor binary
    J_DIR=$(mktemp -d)
    LC_ALL=C awk 'BEGIN { for (i = 0; i < 2000; i++) printf "%c", (i * 7 + 3) % 256 }' >"$J_DIR/data.bin"
    cp "$J_DIR/data.bin" "$J_DIR/orig.bin"
    cat >"$J_DIR/drive.sh" <<DRIVE
#!/bin/bash
cd "$J_DIR" || exit 1
modes() {
    stty -g
    # DEC private modes: cursor keys, keypad, meta sends escape, alternate screen, cursor,
    # synchronized output; the kitty flags; device attributes last.
    printf '\e[?1\$p\e[?66\$p\e[?1036\$p\e[?1049\$p\e[?25\$p\e[?2026\$p\e[?u\e[c' >/dev/tty
    IFS= read -r -s -d c -t 2 reply </dev/tty
    printf '%q\n' "\$reply"
}
modes >modes-before
sh -c 'echo \$\$ >pid1; exec "$1" data.bin'
echo \$? >status1
modes >modes-after1
sh -c 'echo \$\$ >pid2; exec "$1" data.bin'
echo \$? >status2
modes >modes-after2
touch done
DRIVE
    chmod +x "$J_DIR/drive.sh"
}

# Keys, then wait until the editor has handled them: a long operation (a save, a cut)
# takes the keys typed while it runs as its cancel check, as on the PC.
keys() {
    press "$@"
    j_idle
}

# ctrl_enter: 1 where the terminal sends Ctrl+Enter apart from Enter; shift_f2: 0 where it
# keeps Shift+F2 for itself.
keys_journey() { # ctrl_enter [shift_f2]
    local d=$J_DIR prev len
    J_RUN=1
    # A terminal starting on a busy machine may take a while.
    j_until 'test -s "$d/pid1"' 30
    j_expect "editor started" $? "no pid file: $(ls "$d"; cat "${X_TMP:-/dev/null}/terminal.log" 2>/dev/null)"
    j_idle

    keys 4 1
    keys alt+s
    j_until 'test "$(j_byte "$d/data.bin" 0)" = 41'
    j_expect "Alt+S saves" $? "first byte $(j_byte "$d/data.bin" 0)"

    # F1 (kitty sends CSI P alone), F2 there goes to a location; Shift+F2 saves (rxvt
    # sends it as its F12), where the terminal passes it on.
    keys F1
    keys F2
    keys 2 0 Return
    if [ "${2:-1}" = 1 ]; then keys a b shift+F2; else keys a b alt+s; fi
    j_until 'test "$(j_byte "$d/data.bin" 20)" = ab'
    j_expect "F1 opens help, F2 there Goto, then a save" $? "byte 20 is $(j_byte "$d/data.bin" 20)"
    keys ctrl+Prior Right

    cp "$d/data.bin" "$d/prev.bin"
    # Apart: the Shift state a key is handled with is that of the last event read.
    keys Right Right Right Right
    keys shift+End
    keys Delete
    keys Return
    keys alt+s
    j_until 'test "$(j_size "$d/data.bin")" -lt 2000'
    len=$(j_size "$d/Nibla32.clp")
    cmp -s "$d/Nibla32.clp" <(tail -c +6 "$d/prev.bin" | head -c "$len") &&
        cmp -s "$d/data.bin" <(head -c 5 "$d/prev.bin"; tail -c +$((6 + len)) "$d/prev.bin") &&
        [ "$len" -gt 1 ] && [ "$len" -le 15 ]
    j_expect "Shift+End marks to the row end, Del cuts it" $? "clip $len bytes, file $(j_size "$d/data.bin")"

    cp "$d/data.bin" "$d/prev.bin"
    keys Right Right Right
    keys shift+Home
    keys Delete
    keys Return
    keys alt+s
    j_until 'test "$(j_size "$d/data.bin")" -lt "$(j_size "$d/prev.bin")"'
    len=$(j_size "$d/Nibla32.clp")
    cmp -s "$d/Nibla32.clp" <(head -c "$len" "$d/prev.bin") &&
        cmp -s "$d/data.bin" <(tail -c +$((1 + len)) "$d/prev.bin") && [ "$len" -gt 1 ]
    j_expect "Shift+Home marks to the row start" $? "clip $len bytes, file $(j_size "$d/data.bin")"

    # Ctrl+C copies the block: the interrupt key, also where it comes as a sequence.
    rm -f "$d/Nibla32.clp"
    keys shift+Right shift+Right
    keys ctrl+c
    keys Return
    j_until 'test "$(j_size "$d/Nibla32.clp")" = 3'
    j_expect "Ctrl+C copies a marked block" $? "clip $(j_size "$d/Nibla32.clp") bytes"

    prev=$(j_size "$d/data.bin")
    keys Insert
    keys 3 Return
    keys alt+s
    j_until 'test "$(j_size "$d/data.bin")" = $((prev + 3))'
    j_expect "Ins opens Insert Bytes" $? "size $(j_size "$d/data.bin"), was $prev"

    cp "$d/data.bin" "$d/prev.bin"
    keys ctrl+End e e alt+s
    j_until 'test "$(j_byte "$d/data.bin" 479)" = ee'
    j_expect "Ctrl+End goes to the page's last byte" $? "$(cmp -l "$d/prev.bin" "$d/data.bin" | head -n 3)"
    keys ctrl+Next Left d d alt+s
    prev=$(($(j_size "$d/data.bin") - 1))
    j_until 'test "$(j_byte "$d/data.bin" $prev)" = dd'
    j_expect "Ctrl+PgDn goes to the end" $? "last byte $(j_byte "$d/data.bin" $prev)"

    if [ "${1:-0}" = 1 ]; then
        keys ctrl+Return
        keys 1 0 Return
        keys c c alt+s
        j_until 'test "$(j_byte "$d/data.bin" 10)" = cc'
        j_expect "Ctrl+Enter opens Goto" $? "byte 10 is $(j_byte "$d/data.bin" 10)"
    fi
    keys Escape
    keys y
    j_until 'test -s "$d/status1"'
    j_expect "Esc opens Confirm Exit, Y leaves" $? "still running"

    J_RUN=2
    j_until 'test -s "$d/pid2"'
    j_idle
    keys alt+x
    j_until 'test -e "$d/done"'
    j_expect "Alt+X leaves" $? "still running"
    ls "$d"/~Nb*.tmp >/dev/null 2>&1
    j_expect "no work file left" $((!$?)) "$(ls "$d")"

    for run in 1 2; do
        cmp -s "$d/modes-before" "$d/modes-after$run"
        j_expect "stty -g and the terminal's modes as before (run $run)" $? \
            "$(cat "$d/modes-before" "$d/modes-after$run")"
    done
    echo "modes: $(tail -n 1 "$d/modes-before")"
}
