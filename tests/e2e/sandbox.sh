#!/usr/bin/env bash
# Runs one end-to-end script in a folder of its own: its HOME, the XDG folders under it,
# TMPDIR and tmux's sockets are there, so nothing the script starts (the editor, a shell,
# a terminal under Xvfb) writes anywhere else. The folder goes when the script ends,
# whatever its end.
set -u
script=$1
shift
root=$(mktemp -d "${TMPDIR:-/tmp}/nibla-e2e.XXXXXX") || exit 1
finish() {
    # Tests close files and folders to their owner: open them again to remove them.
    chmod -R u+rwX "$root" 2>/dev/null
    rm -rf "$root"
}
trap finish EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
# The scripts run the editor as nobody when they are root: it must reach its files.
chmod 755 "$root"
mkdir -m 700 "$root/home" "$root/runtime"
mkdir -m 1777 "$root/tmp"
export HOME=$root/home TMPDIR=$root/tmp TMUX_TMPDIR=$root/tmp XDG_RUNTIME_DIR=$root/runtime
# Their defaults under that HOME, named: some programs (Mesa's shader cache under kitty)
# look up the home in the password file, not in $HOME.
export XDG_CONFIG_HOME=$HOME/.config XDG_CACHE_HOME=$HOME/.cache \
    XDG_DATA_HOME=$HOME/.local/share XDG_STATE_HOME=$HOME/.local/state
bash "$script" "$@"
