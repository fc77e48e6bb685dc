#!/usr/bin/env bash
# Every key the editor needs, in mlterm, which sends Alt+letters as 8-bit characters unless
# it is told to send Esc first, and which sends NUL for Shift+F2.
set -u
bin=$1
dir=$(dirname "$0")
. "$dir/xlib.sh"
x_retry_unstarted "$0" "$@"
. "$dir/journey_lib.sh"
x_need mlterm
x_start
journey_driver "$bin"
x_terminal mlterm --geometry=80x25+0+0 -e "$J_DIR/drive.sh"
keys_journey 1 0
exit $J_FAIL
