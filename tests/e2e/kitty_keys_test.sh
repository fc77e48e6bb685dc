#!/usr/bin/env bash
# Every key the editor needs, in kitty, which answers the kitty keyboard protocol's query:
# Esc, Alt+keys and Ctrl+Enter come as keys of their own.
set -u
bin=$1
dir=$(dirname "$0")
. "$dir/xlib.sh"
x_retry_unstarted "$0" "$@"
. "$dir/journey_lib.sh"
x_need kitty
x_start
journey_driver "$bin"
# No GPU under Xvfb: the software renderer.
x_terminal env LIBGL_ALWAYS_SOFTWARE=1 kitty --config NONE -o remember_window_size=no \
    -o initial_window_width=80c -o initial_window_height=25c "$J_DIR/drive.sh"
keys_journey 1
exit $J_FAIL
