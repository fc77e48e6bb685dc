# Real terminals under a private X server (Xvfb), keys sent with xdotool. Everything this
# starts is ended by its own pid.
X_PIDS=()

# A terminal that never ran the journey's driver (a start that failed on a busy machine,
# before the editor is run at all) gets one more try: the whole script runs again, on a
# display of its own. Call it first, with the script and its arguments.
x_retry_unstarted() { # script args...
    [ -n "${X_RETRIED:-}" ] && return 0
    local out status
    out=$(X_RETRIED=1 bash "$@" 2>&1)
    status=$?
    if [ $status -ne 0 ] && grep -q '^FAIL editor started' <<<"$out"; then
        echo "note: the terminal never ran the driver; once more"
        X_RETRIED=1 bash "$@"
        exit $?
    fi
    printf '%s\n' "$out"
    exit $status
}

x_need() { # commands
    local c
    for c in Xvfb xdotool "$@"; do
        command -v "$c" >/dev/null || { echo "SKIP: $c is not installed"; exit 77; }
    done
}

x_stop() {
    local pid
    for pid in "${X_PIDS[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${X_PIDS[@]}"; do wait "$pid" 2>/dev/null; done
    X_PIDS=()
    [ -n "${X_TMP:-}" ] && rm -rf "$X_TMP"
    [ -n "${J_DIR:-}" ] && rm -rf "$J_DIR"
    X_TMP=
    J_DIR=
}

# A display of its own: Xvfb picks a free number and writes it to the pipe once it is up.
x_start() {
    X_TMP=$(mktemp -d)
    trap x_stop EXIT
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$X_TMP/display" 2>"$X_TMP/xvfb.log" &
    X_PIDS+=($!)
    local i
    for i in $(seq 1 100); do
        [ -s "$X_TMP/display" ] && break
        sleep 0.05
    done
    [ -s "$X_TMP/display" ] || { echo "FAIL: Xvfb did not start: $(cat "$X_TMP/xvfb.log")"; exit 1; }
    export DISPLAY=":$(head -n 1 "$X_TMP/display")"
}

# Starts the terminal (a command line placing an 80x25 window at the top-left corner);
# keys go to the window under the pointer.
x_terminal() { # command...
    env -u TMUX LANG=C.UTF-8 "$@" 2>"$X_TMP/terminal.log" &
    local pid=$! i
    X_PIDS+=($pid)
    for i in $(seq 1 100); do
        [ -n "$(xdotool search --pid "$pid" 2>/dev/null)" ] && break
        sleep 0.05
    done
    xdotool mousemove 100 100
}

press() { xdotool key --delay 20 "$@"; }
