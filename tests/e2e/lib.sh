# Helpers for the end-to-end tests: one private tmux server per test run.
# Usage: source lib.sh; e2e_start; e2e_run "command"; e2e_screen; e2e_wait_for text; e2e_stop
E2E_SOCKET="nibla-e2e-$$-$RANDOM"
E2E_FAIL=0

# A prefix that runs a command as a user whom file modes stop: root passes every mode, so
# it runs the command as nobody; anyone else already is such a user.
if [ "$(id -u)" = 0 ]; then
    PLAIN_USER=(setpriv --reuid=65534 --regid=65534 --clear-groups)
else
    PLAIN_USER=()
fi

e2e_tmux() { tmux -L "$E2E_SOCKET" -f /dev/null "$@"; }

e2e_start() { # [cols rows]
    local cols=${1:-80} rows=${2:-25}
    E2E_DIR=$(mktemp -d)
    cd "$E2E_DIR" || exit 1
    e2e_tmux new-session -d -s main -x "$cols" -y "$rows" \
        "env -i PATH=/usr/bin:/bin HOME=$E2E_DIR HISTFILE= TERM=xterm-256color LANG=C.UTF-8 PS1='$ ' bash --norc --noprofile"
    e2e_tmux set-option -g status off >/dev/null
    e2e_tmux set-option -s escape-time 0 >/dev/null
    e2e_wait_for '$' || { echo "FAIL: no shell prompt"; e2e_stop; exit 1; }
    trap e2e_stop EXIT
}

e2e_stop() {
    e2e_tmux kill-server 2>/dev/null
    # tmux leaves the socket file of a server it has ended.
    rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$E2E_SOCKET"
    [ -n "${E2E_DIR:-}" ] && rm -rf "$E2E_DIR"
    E2E_DIR=
}

e2e_keys() { e2e_tmux send-keys -t main "$@"; }
e2e_run() { e2e_tmux send-keys -t main -l "$1"; e2e_tmux send-keys -t main Enter; }
e2e_screen() { e2e_tmux capture-pane -p -t main "$@"; }

# Waits for the text to appear on the screen: up to 5 seconds, or the seconds given.
e2e_wait_for() {
    local i
    for i in $(seq 1 $((${2:-5} * 20))); do
        e2e_screen | grep -qF -- "$1" && return 0
        sleep 0.05
    done
    return 1
}

# Waits until the program has ended and the shell runs in the pane again, so that what is
# typed next reaches the shell and not the program's last read.
e2e_wait_shell() {
    local i
    for i in $(seq 1 200); do
        [ "$(e2e_tmux display-message -p -t main '#{pane_current_command}')" = bash ] && return 0
        sleep 0.025
    done
    return 1
}

# Waits until the screen stops changing (the program is idle).
e2e_settle() {
    local before after i
    before=$(e2e_screen -e)
    for i in $(seq 1 60); do
        sleep 0.05
        after=$(e2e_screen -e)
        [ "$after" = "$before" ] && return 0
        before=$after
    done
}

e2e_expect() { # name condition-result(0/1) detail
    if [ "$2" != 0 ]; then
        echo "FAIL $1: $3"
        E2E_FAIL=1
    else
        echo "ok   $1"
    fi
}

e2e_expect_screen() { # name text
    e2e_wait_for "$2"
    e2e_expect "$1" $? "screen lacks [$2]:
$(e2e_screen)"
}
