#!/usr/bin/env bash
# nibla32.exe with names outside the ANSI code page and a path past 300 characters: each
# file opens, takes an insert (a work file) and an overwrite, and is saved, with no work
# file left. How the status bar draws such names is left as it is today: only the bytes
# and the files are checked. Then --help names the Windows places.
# Usage: names_journey.sh path/to/nibla32.exe
exe=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
source "$(dirname "$0")/lib.sh"
win_start 80 25

deep=$(printf 'a%.0s' $(seq 1 60))/$(printf 'b%.0s' $(seq 1 60))/$(printf 'c%.0s' $(seq 1 60))
deep=$deep/$(printf 'd%.0s' $(seq 1 60))/$(printf 'e%.0s' $(seq 1 60))
mkdir -p "$deep"

# Waits up to 20 seconds for the file's bytes to be the ones given (hex, no spaces).
wait_bytes() { # file hex
    local i
    for i in $(seq 1 400); do
        [ "$(od -An -tx1 -v "$1" 2>/dev/null | tr -d ' \n')" = "$2" ] && return 0
        sleep 0.05
    done
    return 1
}

for name in "日本語.bin" "ünïcødé.bin" "$deep/long.bin"; do
    full="$E2E_DIR/$name"
    label=${name##*/}
    printf 'ABCDEFGHIJKLMNOP' >"$name"
    e2e_run "clear; wine $exe '$name'"
    e2e_expect_screen "$label opens" "41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50"
    e2e_keys Right Right Right Insert
    e2e_expect_screen "$label insert box" "Number of bytes to insert:"
    e2e_tmux send-keys -t main -l "2"
    e2e_keys Enter
    e2e_expect_screen "$label zeros inserted" "41 42 43 00 00 44 45"
    e2e_tmux send-keys -t main -l "7a"
    e2e_expect_screen "$label overwritten" "41 42 43 7a 00 44 45"
    e2e_keys M-s
    wait_bytes "$name" 4142437a004445464748494a4b4c4d4e4f50
    e2e_expect "$label saved" $? "$(od -c "$name"; e2e_screen)"
    e2e_keys M-x
    e2e_wait_shell
    e2e_expect "$label: the editor ended" $? "$(e2e_screen)"
    ! ls ~Nb*.tmp "$(dirname "$name")"/~Nb*.tmp >/dev/null 2>&1
    e2e_expect "$label: no work file left" $? "$(ls -a . "$(dirname "$name")")"
    [ ${#full} -gt 300 ] || [ "${name#*/}" = "$name" ]
    e2e_expect "$label: the path is long enough" $? "${#full} characters"
done

# --help, on the program's standard output.
e2e_run "clear; wine $exe --help >help.txt 2>&1; echo help-\$?"
e2e_expect_screen "--help ran" "help-0"
grep -qF '%APPDATA%\nibla32\nibla32.cfg' help.txt && grep -qF '%TEMP%' help.txt &&
    ! grep -q 'XDG_CONFIG_HOME\|/tmp\|nibla32(1)' help.txt
e2e_expect "--help names the Windows places" $? "$(cat help.txt)"

exit $E2E_FAIL
