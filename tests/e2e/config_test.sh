#!/usr/bin/env bash
# Installed into a temporary prefix and run as a plain user: the colours are stored in the
# user's own folder and found again through a symlink and through PATH; a file beside the
# program is read while the user has none of their own.
set -u
bin=$1
build=$(cd "$(dirname "$bin")" && pwd)
. "$(dirname "$0")/lib.sh"
e2e_start 80 25
# Otherwise the shell writes its history into the directory while it is being removed.
e2e_run "unset HISTFILE"

user=$(id -u)
[ "$user" = 0 ] && user=65534
as_user="${PLAIN_USER[*]} env -u XDG_CONFIG_HOME"
chmod 755 "$E2E_DIR"
prefix=$E2E_DIR/prefix
cmake --install "$build" --prefix "$prefix" >install.log 2>&1
e2e_expect "installed" $? "$(cat install.log)"
home=$E2E_DIR/home
mkdir "$home" "$E2E_DIR/empty-home"
head -c 600 /dev/zero >data.bin
[ "$user" = "$(id -u)" ] || chown "$user:$user" "$home" "$E2E_DIR/empty-home" data.bin
ln -s "$prefix/bin/nibla32" "$E2E_DIR/nb"

# The last screen row, with its colours.
status_row() { e2e_screen -e | sed -n 25p; }
# Status Bar 0x1F: bright white (97) on blue (44).
has_status_colour() { status_row | grep -q $'\e\\[[0-9;]*\\(97;44\\|44;97\\)m\\|\e\\[97m\e\\[44m\\|\e\\[44m\e\\[97m'; }

e2e_run "$as_user HOME=$home $prefix/bin/nibla32 data.bin"
e2e_expect_screen "editor up" "F1=Help"
has_status_colour
e2e_expect "default status colour" $((! $?)) "$(status_row | cat -v)"

e2e_keys F5
e2e_expect_screen "attribute box" "Nibla/32 Attribute Config"
e2e_expect_screen "sample screen" "*Sample.dat"
e2e_keys F9
e2e_expect_screen "chooser" "Choose Status Bar Attribute"
e2e_keys Down Down
for _ in $(seq 15); do e2e_keys Right; done
e2e_keys Enter
e2e_settle
has_status_colour
e2e_expect "sample shows the new colour" $? "$(status_row | cat -v)"
e2e_keys Escape
e2e_expect_screen "editor back" "data.bin"
e2e_settle
has_status_colour
e2e_expect "editor in the new colour" $? "$(status_row | cat -v)"

e2e_keys M-x
e2e_expect_screen "store question" "Nibla/32 Config"
e2e_keys Y
e2e_expect_screen "shell back" "Release 1.2 Build 809"
e2e_wait_shell
cfg_file=$home/.config/nibla32/nibla32.cfg
cfg=$(od -An -tx1 -v "$cfg_file" 2>/dev/null | tr -d ' \n')
[ "$cfg" = 41545452533a17979e1e4fcf71791f ]
e2e_expect "stored in the user's folder" $? "$cfg_file holds [$cfg]"
e2e_expect "the user owns it" "$([ "$(stat -c %u "$cfg_file")" = $user ]; echo $?)" \
    "$(stat -c '%u %a' "$cfg_file" 2>&1)"
e2e_expect "folders only for the user" \
    "$([ "$(stat -c %a "$home/.config" "$home/.config/nibla32")" = "700
700" ]; echo $?)" "$(stat -c '%n %a' "$home/.config" "$home/.config/nibla32" 2>&1)"
e2e_expect "nothing beside the program" "$([ "$(ls "$prefix/bin")" = nibla32 ]; echo $?)" \
    "$(ls "$prefix/bin")"

# The same colours however the program is started.
for how in "$E2E_DIR/nb" "PATH=$prefix/bin:/usr/bin:/bin nibla32"; do
    e2e_run "clear"
    e2e_settle
    e2e_run "$as_user HOME=$home $how data.bin"
    e2e_expect_screen "editor up by $how" "data.bin"
    e2e_settle
    has_status_colour
    e2e_expect "colour read at start by $how" $? "$(status_row | cat -v)"
    e2e_keys M-x
    e2e_expect_screen "ends without a store question" "Release 1.2 Build 809"
    e2e_wait_shell
done

# A user without a file of their own gets the colours beside the program.
cp "$cfg_file" "$prefix/bin/nibla32.cfg"
e2e_run "clear"
e2e_settle
e2e_run "$as_user HOME=$E2E_DIR/empty-home $prefix/bin/nibla32 data.bin"
e2e_expect_screen "editor up for another user" "data.bin"
e2e_settle
has_status_colour
e2e_expect "colour from beside the program" $? "$(status_row | cat -v)"
e2e_keys M-x
e2e_expect_screen "no question without a change" "Release 1.2 Build 809"
e2e_wait_shell
e2e_expect "nothing stored for that user" "$([ -z "$(ls -A "$E2E_DIR/empty-home")" ]; echo $?)" \
    "$(ls -A "$E2E_DIR/empty-home")"

exit $E2E_FAIL
