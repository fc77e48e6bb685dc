# The end-to-end helpers, for nibla32.exe under wine in a tmux pane.
# Usage: source lib.sh; win_start; e2e_run "wine $exe file"; ...; e2e_stop
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/lib.sh"

# A prefix is made when the caller has none (run.sh makes one for all the journeys).
win_prefix() {
    export WINEDEBUG=-all
    if [ -z "${WINEPREFIX:-}" ]; then
        WIN_OWN_PREFIX=$(mktemp -d)
        export WINEPREFIX=$WIN_OWN_PREFIX/prefix
        timeout 180 wineboot -i >/dev/null 2>&1 || { echo "FAIL: no wine prefix"; exit 1; }
    fi
}

win_start() { # [cols rows]
    local cols=${1:-80} rows=${2:-25}
    win_prefix
    E2E_DIR=$(mktemp -d)
    cd "$E2E_DIR" || exit 1
    e2e_tmux new-session -d -s main -x "$cols" -y "$rows" \
        "env -i PATH=/usr/bin:/bin HOME=$E2E_DIR HISTFILE= TERM=xterm-256color LANG=C.UTF-8 \
         WINEPREFIX=$WINEPREFIX WINEDEBUG=-all PS1='$ ' bash --norc --noprofile"
    e2e_tmux set-option -g status off >/dev/null
    e2e_tmux set-option -s escape-time 0 >/dev/null
    e2e_wait_for '$' || { echo "FAIL: no shell prompt"; e2e_stop; exit 1; }
    trap win_stop EXIT
}

win_stop() {
    e2e_stop
    if [ -n "${WIN_OWN_PREFIX:-}" ]; then
        wineserver -k 2>/dev/null
        rm -rf "$WIN_OWN_PREFIX"
    fi
}

# The keys that a Windows console must see as such: tmux's own forms of Home and End reach
# wine as keys it cannot name.
win_home() { e2e_tmux send-keys -t main -H 1b 5b 48; }
win_end() { e2e_tmux send-keys -t main -H 1b 5b 46; }

# wine answers more slowly than a terminal, most of all while its prefix is new.
e2e_expect_screen() { # name text
    e2e_wait_for "$2" 20
    e2e_expect "$1" $? "screen lacks [$2]:
$(e2e_screen)"
}
