#!/usr/bin/env bash
# The manual page the build makes: man and lexgrog read it without a warning, it carries
# the version, and it names every key of the README's key table.
set -u
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
page=$(dirname "$bin")/nibla32.1
for tool in man lexgrog; do
    command -v $tool >/dev/null || { echo "SKIP: $tool is not installed (man-db)"; exit 77; }
done
fail=0
expect() { # name status detail
    if [ "$2" != 0 ]; then
        echo "FAIL $1: $3"
        fail=1
    else
        echo "ok   $1"
    fi
}

warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
expect "man reads it without a warning" "$([ -z "$warnings" ]; echo $?)" "$warnings"
lexgrog "$page" >/dev/null 2>&1
expect "lexgrog finds its NAME" $? "$(lexgrog "$page" 2>&1)"

version=$(sed -n 's/^project(nibla32 VERSION \([0-9.]*\).*/\1/p' "$here/../../CMakeLists.txt")
expect "the version in its header" "$(head -n 1 "$page" | grep -qF "\"Nibla/32 $version\""; echo $?)" \
    "$(head -n 1 "$page")"

# Each key the README's table names (Ctrl+, Alt+, Shift+ keys and function keys), in the
# page as man shows it.
shown=$(MANWIDTH=200 man -l "$page" 2>/dev/null | sed -n '/^KEYS/,/^FILES/p')
keys=$(sed -n '/^## Keys/,/^## /p' "$here/../../README.md" | grep '^|' |
    grep -oE '(Ctrl|Alt|Shift)\+[A-Za-z0-9]+|\bF[0-9]+\b|\b(Del|Ins|Esc|Tab|Backspace|PgUp|PgDn|Home|End)\b' |
    sort -u)
[ -n "$keys" ]
expect "keys found in the README" $? "no keys in its table"
for k in $keys; do
    grep -qE "(^|[^A-Za-z0-9+])$(sed 's/+/\\+/g' <<<"$k")([^A-Za-z0-9]|$)" <<<"$shown"
    expect "the page names $k" $? "not in its KEYS section"
done

# Each file of the README's "Files it writes" table, in the page's FILES section.
files_shown=$(MANWIDTH=200 man -l "$page" 2>/dev/null | sed -n '/^FILES/,/^ENVIRONMENT/p')
files=$(sed -n '/^## Files it writes/,/^## /p' "$here/../../README.md" | grep '^| `' |
    sed 's/^| `\([^`]*\)`.*/\1/')
[ -n "$files" ]
expect "files found in the README" $? "no files in its table"
while IFS= read -r f; do
    grep -qF -- "$f" <<<"$files_shown"
    expect "the page's FILES name $f" $? "not in its FILES section"
done <<<"$files"
exit $fail
