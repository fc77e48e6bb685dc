#!/usr/bin/env bash
# The command line's texts and exit statuses, without a terminal.
set -u
bin=$1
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
check "empty status" 0 "$status"
check "empty text" "empty.bin: File empty" "$(printf '%s' "$out" | tail -n 1)"

printf 'abc' >f.bin
out=$("$bin" f.bin -q </dev/null 2>&1); status=$?
check "bad option status" 0 "$status"
check "bad option text" "Invalid Option: '-q'" "$(printf '%s' "$out" | tail -n 1)"

out=$("$bin" f.bin -o1G </dev/null 2>&1)
check "bad offset text" "Invalid Offset: '1g'" "$(printf '%s' "$out" | tail -n 1)"

# A file of 4 GiB is no longer refused; an offset too long for 64 bits still is.
truncate -s 4294967296 big.bin
out=$("$bin" big.bin -o18446744073709551616 </dev/null 2>&1)
check "offset past 64 bits" "Invalid Offset: '18446744073709551616'" "$(printf '%s' "$out" | tail -n 1)"

exit $fail
