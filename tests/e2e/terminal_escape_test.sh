#!/usr/bin/env bash
# A file made of escape sequences is shown as glyphs and leaves the terminal untouched.
set -u
bin=$1
. "$(dirname "$0")/lib.sh"
e2e_start 80 25

# Clear screen, home, OSC title, cursor moves, leave the alternate screen, reset, hide the
# cursor, bell, colours, a C1 CSI raw and in UTF-8, and a DECRQM query of our own.
printf '\033[2J\033[H\033]0;HACKED\007\033[10;10H\033[?1049l\033c\033[?25l\007\033[31;1m' >esc.bin
printf '\233A\302\233B\033[?2026$p\033[6n\033[5A\033[K' >>esc.bin

title_before=$(e2e_tmux display-message -p -t main '#{pane_title}')
e2e_run "echo before-marker"
e2e_wait_for before-marker
e2e_run "$bin esc.bin"
e2e_expect_screen "first row in hex" "1b 5b 32 4a 1b 5b 48 1b 5d 30 3b 48 41 43 4b 45 44 07 1b 5b"
# ESC is the arrow glyph, BEL the bullet; the page is not cleared or moved about.
e2e_expect_screen "first row as glyphs" "←[2J←[H←]0;HACKED•←["
e2e_expect_screen "status row" "  0%         0        0h  H esc.bin"
row0=$(e2e_screen | head -n 1)
case "$row0" in
"1b 5b 32 4a"*) e2e_expect "page drawn from the top-left" 0 "" ;;
*) e2e_expect "page drawn from the top-left" 1 "row 0 is [$row0]" ;;
esac
e2e_expect "title untouched while shown" \
    "$([ "$(e2e_tmux display-message -p -t main '#{pane_title}')" = "$title_before" ]; echo $?)" \
    "title changed"

e2e_keys C-PgDn
e2e_settle
e2e_keys M-x
e2e_expect_screen "shell screen back" "before-marker"
e2e_expect_screen "info lines kept" "Release 1.2 Build 809"
e2e_settle
# No terminal answer to a query reached the shell's prompt.
last=$(e2e_screen | grep -v '^$' | tail -n 1)
e2e_expect "prompt clean" "$([ "$last" = '$' ]; echo $?)" "prompt line is [$last]"
e2e_expect "alternate screen left" "$(e2e_tmux display-message -p -t main '#{alternate_on}' | grep -qx 0; echo $?)" "still on"
e2e_expect "cursor visible" "$(e2e_tmux display-message -p -t main '#{cursor_flag}' | grep -qx 1; echo $?)" "hidden"
e2e_expect "title untouched" \
    "$([ "$(e2e_tmux display-message -p -t main '#{pane_title}')" = "$title_before" ]; echo $?)" \
    "title changed"
e2e_run "echo after-marker"
e2e_expect_screen "shell usable" "after-marker"
e2e_run "stty -a | tr ' ' '\n' | grep -x -e icanon -e echo -e icrnl -e ixon -e isig | sort | tr '\n' ' '"
e2e_expect_screen "terminal modes back" "echo icanon icrnl isig ixon"

exit $E2E_FAIL
