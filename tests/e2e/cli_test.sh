#!/usr/bin/env bash
# The command line's texts and exit statuses, without a terminal.
set -u
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
fail=0
check() { # name expected actual
    if [ "$2" != "$3" ]; then
        echo "FAIL $1: expected [$2] got [$3]"
        fail=1
    fi
}

out=$("$bin" </dev/null 2>&1); status=$?
check "usage status" 255 "$status"
check "usage line" "usage: nibla32 <filename> [-o<offset>] [-s<search string>] [-i(ignore case)]" "$(printf '%s' "$out" | tail -n 1)"

cp "$bin" ./prog.x.y
out=$(./prog.x.y </dev/null 2>&1)
check "name cut at its first dot" "usage: prog <filename> [-o<offset>] [-s<search string>] [-i(ignore case)]" "$(printf '%s' "$out" | tail -n 1)"

: >empty.bin
out=$("$bin" empty.bin </dev/null 2>&1); status=$?
check "empty status" 1 "$status"
check "empty text" "empty.bin: File empty" "$(printf '%s' "$out" | tail -n 1)"

usage="usage: nibla32 <filename> [-o<offset>] [-s<search string>] [-i(ignore case)]"
printf 'abc' >f.bin
out=$("$bin" f.bin -q </dev/null 2>&1); status=$?
check "bad option status" 1 "$status"
check "bad option text" "Invalid Option: '-q'
$usage" "$(printf '%s' "$out" | tail -n 2)"
out=$("$bin" f.bin extra </dev/null 2>&1)
check "bad argument text" "Invalid Argument: 'extra'
$usage" "$(printf '%s' "$out" | tail -n 2)"

# --help and --version alone answer on standard output, with nothing on the terminal or
# standard error; as a file name (with a path, or with switches after it) they open a file.
for word in --help --version; do
  "$bin" $word </dev/null >out.txt 2>err.txt; status=$?
  check "$word status" 0 "$status"
  check "$word stderr" "" "$(cat err.txt)"
done
"$bin" --version </dev/null >out.txt 2>&1
version=$(sed -n 's/^project(nibla32 VERSION \([0-9.]*\).*/\1/p' "$here/../../CMakeLists.txt")
check "version text" "nibla32 $version" "$(cat out.txt)"
"$bin" --help </dev/null >out.txt 2>&1
check "help starts with the usage line" "$usage" "$(head -n 1 out.txt)"
grep -q 'nibla32/nibla32.cfg' out.txt
check "help names the settings file" 0 $?
grep -q 'Alt+S save' out.txt
check "help lists the keys" 0 $?
# Each command key of the README's table (Ctrl+, Alt+ and Shift+ keys, function keys) is in
# the keys in short.
keys=$(sed -n '/^## Keys/,/^## /p' "$here/../../README.md" | grep '^|' |
    grep -oE '(Ctrl|Alt|Shift)\+([A-Z]|F[0-9]+)\b|\bF[0-9]+\b' | sort -u)
check "keys found in the README" 1 "$([ -n "$keys" ] && echo 1)"
for k in $keys; do
    grep -qE "(^|[^A-Za-z0-9+])$(sed 's/+/\\+/g' <<<"$k")([^A-Za-z0-9]|$)" out.txt
    check "help names $k" 0 $?
done
if [ -w /dev/full ]; then
  "$bin" --help </dev/null >/dev/full 2>err.txt; status=$?
  check "--help to a full device" "1 nibla32: write error: No space left on device" "$status $(cat err.txt)"
fi
: >--help
out=$("$bin" ./--help </dev/null 2>&1)
check "./--help is a file" "./--help: File empty" "$(printf '%s' "$out" | tail -n 1)"
out=$("$bin" --help -i </dev/null 2>&1)
check "--help with a switch is a file" "--help: File empty" "$(printf '%s' "$out" | tail -n 1)"

out=$("$bin" f.bin -o1G </dev/null 2>&1)
check "bad offset text" "Invalid Offset: '1g'" "$(printf '%s' "$out" | tail -n 1)"

# A file of 4 GiB is no longer refused; an offset too long for 64 bits still is.
truncate -s 4294967296 big.bin
out=$("$bin" big.bin -o18446744073709551616 </dev/null 2>&1)
check "offset past 64 bits" "Invalid Offset: '18446744073709551616'" "$(printf '%s' "$out" | tail -n 1)"

# Exit statuses: every failure of the command line or of opening the file is 1, so a
# script can tell it from an edit (0, checked in the terminal tests).
run_plain() { timeout -s KILL 20 setsid -w "$@" </dev/null >/dev/null 2>&1; }
mkdir folder
printf 'x' >locked.bin
chmod 000 locked.bin
chmod 755 .
while IFS='|' read -r name expected command; do
  eval "run_plain $command"
  check "status: $name" "$expected" "$?"
done <<'TABLE'
invalid argument|1|"$bin" f.bin extra
invalid option|1|"$bin" f.bin -q
invalid offset|1|"$bin" f.bin -o1G
missing file, no terminal|1|"$bin" missing.bin
directory|1|"$bin" folder
unreadable file|1|"${PLAIN_USER[@]}" "$bin" locked.bin
read-only file, no terminal|1|"${PLAIN_USER[@]}" "$bin" f.bin
empty file|1|"$bin" empty.bin
no terminal|1|"$bin" f.bin
usage|255|"$bin"
help|0|"$bin" --help
TABLE
out=$(timeout -s KILL 20 setsid -w "$bin" missing.bin </dev/null 2>&1)
check "no terminal: refused before the Create File box" "missing.bin: No terminal to edit on" "$(printf '%s' "$out" | tail -n 1)"
check "no terminal: nothing created" "" "$(ls missing.bin 2>/dev/null)"
out=$(timeout -s KILL 20 setsid -w "${PLAIN_USER[@]}" "$bin" f.bin </dev/null 2>&1)
check "no terminal: refused before the READ ONLY Alert" "f.bin: No terminal to edit on" "$(printf '%s' "$out" | tail -n 1)"

exit $fail
