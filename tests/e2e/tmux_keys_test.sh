#!/usr/bin/env bash
# Every key the editor needs, in tmux with extended-keys on (modifyOtherKeys for programs
# that ask, so Ctrl+Enter is not Enter).
set -u
bin=$1
dir=$(dirname "$0")
. "$dir/lib.sh"
. "$dir/journey_lib.sh"
journey_driver "$bin"
cleanup() {
    e2e_tmux kill-server 2>/dev/null
    rm -rf "$J_DIR"
}
trap cleanup EXIT
e2e_tmux start-server \; set-option -g extended-keys on \; set-option -s escape-time 0 \; \
    new-session -d -s main -x 80 -y 25 "env TERM=tmux-256color LANG=C.UTF-8 $J_DIR/drive.sh"

# The journey's key names are xdotool's.
press() {
    local k names=()
    for k in "$@"; do
        case $k in
        alt+?) names+=("M-${k#alt+}") ;;
        Delete) names+=(DC) ;;
        Insert) names+=(IC) ;;
        shift+*) names+=("S-${k#shift+}") ;;
        ctrl+Next) names+=(C-NPage) ;;
        ctrl+Prior) names+=(C-PPage) ;;
        ctrl+Return) names+=(C-Enter) ;;
        ctrl+*) names+=("C-${k#ctrl+}") ;;
        Return) names+=(Enter) ;;
        *) names+=("$k") ;;
        esac
    done
    e2e_tmux send-keys -t main "${names[@]}"
}

keys_journey 1
exit $J_FAIL
