#!/usr/bin/env bash
# A save whose work file cannot be deleted afterwards (its folder became read-only) names
# that file in a box and again on the shell's screen after the end.
set -u
bin=$(readlink -f "$1")
. "$(dirname "$0")/lib.sh"
e2e_start 80 25
e2e_run "unset HISTFILE"

# As a plain user: a read-only folder does not stop the superuser.
as_user=
if [ "$(id -u)" = 0 ]; then
    as_user="setpriv --reuid=65534 --regid=65534 --clear-groups"
    chmod 755 "$E2E_DIR"
fi
mkdir folder
printf '0123456789abcdef%.0s' $(seq 1 64) >folder/data.bin
[ -n "$as_user" ] && chown -R 65534:65534 folder

e2e_run "cd folder && clear && $as_user $bin data.bin; cd .."
e2e_expect_screen "editor up" "30 31 32 33"
e2e_keys Insert
e2e_expect_screen "insert box" "Number of bytes to insert:"
e2e_keys 1 Enter
e2e_expect_screen "inserted" "00 30 31 32"
work=$(cd folder && ls ~Nb*.tmp 2>/dev/null)
[ -n "$work" ]
e2e_expect "a work file beside the file" $? "$(ls -la folder)"
chmod 555 folder
e2e_keys 4 1 M-s
e2e_expect_screen "the box after the save" "The work file could not be removed:"
e2e_expect_screen "the box names it" "$work"
[ "$(head -c 2 folder/data.bin)" = A0 ]
e2e_expect "the save itself is done" $? "$(head -c 16 folder/data.bin | od -c)"
e2e_keys Enter M-x
e2e_wait_shell
e2e_expect_screen "named after the end" "The work file could not be removed:"
after=$(e2e_screen | grep -A1 "could not be removed:" | tail -n 1)
[ "$after" = "$work" ]
e2e_expect "the name after the end" $? "[$after] is not [$work]"
chmod 755 folder
exit $E2E_FAIL
