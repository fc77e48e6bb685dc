#!/usr/bin/env bash
# Every key the editor needs, in rxvt-unicode and its own modifier forms (CSI 7 $, CSI 8 ^).
# Its searchable-scrollback extension keeps Alt+S for itself, so it is left out; Ctrl+Enter
# is Enter there.
set -u
bin=$1
dir=$(dirname "$0")
. "$dir/xlib.sh"
x_retry_unstarted "$0" "$@"
. "$dir/journey_lib.sh"
x_need urxvt
x_start
journey_driver "$bin"
x_terminal urxvt -pe -searchable-scrollback -geometry 80x25+0+0 -e "$J_DIR/drive.sh"
keys_journey 0
exit $J_FAIL
