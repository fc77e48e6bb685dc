#!/usr/bin/env bash
# Out of memory ends the run as a failure: at every address-space limit from the least
# the program loads in up to one it runs in, in a 1000x300 window (a big grid and big
# frames), the run either edits normally or ends with status 1 and the FATAL ERROR line,
# never 0 and never an abort, and the terminal is given back every time.
set -u
bin=$1
# A sanitizer's allocator maps terabytes of shadow memory up front and aborts on its own
# when an allocation fails: under a limited address space it cannot run at all.
if grep -aq -e __asan_init -e __tsan_init -e __msan_init "$bin"; then
    echo "skip: $bin is built with a sanitizer, which cannot run under ulimit -v"
    exit 77
fi
. "$(dirname "$0")/lib.sh"
e2e_start 1000 300
e2e_run "ulimit -c 0"

name="oom-$$.bin"
LC_ALL=C awk 'BEGIN { for (i = 0; i < 5000; i++) printf "%c", (i * 7 + 3) % 256 }' >"$name"
cp "$name" orig.bin
e2e_run "stty -g >modes-before.txt"
for _ in $(seq 1 100); do [ -s modes-before.txt ] && break; sleep 0.05; done

ran_out=0
ran=0
limit=4000
while [ "$limit" -le 65536 ] && [ "$ran" -lt 2 ]; do
    rm -f status.txt out.txt err.txt
    e2e_run "clear; (ulimit -v $limit; exec $bin $name) >out.txt 2>err.txt; echo \$? >status.txt"
    # Either it ends by itself (memory ran out) or it shows its page on the alternate screen.
    for _ in $(seq 1 100); do
        [ -s status.txt ] && break
        [ "$(e2e_tmux display-message -p -t main '#{alternate_on}')" = 1 ] && e2e_screen |
            grep -q "$name" && break
        sleep 0.05
    done
    shown=0
    if [ ! -s status.txt ]; then
        shown=1
        e2e_keys M-x
        for _ in $(seq 1 100); do [ -s status.txt ] && break; sleep 0.05; done
    fi
    e2e_wait_shell
    status=$(cat status.txt 2>/dev/null)
    if [ "$status" = 127 ] && grep -q "error while loading shared libraries" err.txt; then
        # Too little for the loader itself: the program never ran.
        limit=$((limit + 400))
        continue
    fi
    if [ "$shown" = 1 ] && [ "$status" = 0 ]; then
        ran=$((ran + 1))
    else
        ran_out=$((ran_out + 1))
        [ "$status" = 1 ]
        e2e_expect "$limit KB: out of memory ends with status 1" $? "status [$status] $(cat err.txt)"
        grep -q '^ \*\* FATAL ERROR: Unable to allocate ' out.txt
        e2e_expect "$limit KB: the FATAL ERROR line is printed" $? "[$(cat out.txt)]"
    fi
    [ "$(e2e_tmux display-message -p -t main '#{alternate_on}')" = 0 ]
    e2e_expect "$limit KB: alternate screen left" $? "still on"
    [ "$(e2e_tmux display-message -p -t main '#{cursor_flag}')" = 1 ]
    e2e_expect "$limit KB: cursor visible" $? "hidden"
    rm -f modes-after.txt
    e2e_run "stty -g >modes-after.txt"
    for _ in $(seq 1 100); do [ -s modes-after.txt ] && break; sleep 0.05; done
    cmp -s modes-before.txt modes-after.txt
    e2e_expect "$limit KB: terminal modes back" $? "$(cat modes-before.txt) / $(cat modes-after.txt)"
    limit=$((limit + 200))
done

# Limits too small to run and then large enough: the sweep crossed where memory runs out.
[ "$ran_out" -ge 3 ] && [ "$ran" -ge 2 ]
e2e_expect "the sweep ran out of memory $ran_out times and ran $ran times" $? "up to $limit KB"
cmp -s "$name" orig.bin
e2e_expect "the file is unchanged" $? "differs"

exit $E2E_FAIL
