#!/usr/bin/env bash
# Every key the editor needs, in stock xterm (its own resources, TERM=xterm).
set -u
bin=$1
dir=$(dirname "$0")
. "$dir/xlib.sh"
x_retry_unstarted "$0" "$@"
. "$dir/journey_lib.sh"
x_need xterm
x_start
journey_driver "$bin"
x_terminal xterm -geometry 80x25+0+0 -e "$J_DIR/drive.sh"
keys_journey 1
exit $J_FAIL
