#!/usr/bin/env bash
# Every key the editor needs, in st (Debian's stterm), whose Del without keypad mode sends
# CSI P and which sends Ctrl+Enter as Enter.
set -u
bin=$1
dir=$(dirname "$0")
. "$dir/xlib.sh"
x_retry_unstarted "$0" "$@"
. "$dir/journey_lib.sh"
x_need stterm
x_start
journey_driver "$bin"
x_terminal stterm -g 80x25+0+0 -e "$J_DIR/drive.sh"
keys_journey 0
# st reports on its standard error each mode it is asked to set or reset but does not know.
! grep -F "set/reset mode" "$X_TMP/terminal.log"
j_expect "no mode st does not know is set or reset" $? "$(cat "$X_TMP/terminal.log")"
exit $J_FAIL
