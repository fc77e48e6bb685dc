#!/usr/bin/env bash
# Peak RSS of the whole program for an insert (a work file built from the whole file) and a
# save (the work file copied back), on a 1 KiB file and on a large sparse file, and the time
# both took on the large one.
#
#   bench/fileops_rss.sh path/to/nibla32       NIBLA_BENCH_MB=1024 (large file in MiB)
#
# Goal: peak RSS under 16 MiB whatever the file size.
set -u
bin=$(realpath "$1")
mb=${NIBLA_BENCH_MB:-1024}
. "$(dirname "$0")/../tests/e2e/lib.sh"
e2e_start 80 25
head -c 1024 /dev/urandom >small.bin
truncate -s "${mb}M" big.bin

# Waits up to 10 minutes for the text on the screen.
wait_long() { e2e_wait_for "$1" 600; }

# One run: prints "peak-kib insert-ms save-ms".
measure() {
    local file=$1 t0 t1 t2
    rm -f rss.txt
    e2e_run "clear"
    sleep 0.1
    e2e_run "/usr/bin/time -f %M -o rss.txt $bin $file"
    wait_long "F1=Help" || return 1
    e2e_keys Insert
    wait_long "Number of bytes to insert:" || return 1
    t0=$(date +%s%N)
    e2e_keys 1 Enter
    wait_long "  H*" || return 1
    t1=$(date +%s%N)
    e2e_keys M-s
    wait_long "  H " || return 1
    t2=$(date +%s%N)
    e2e_keys M-x
    until [ -s rss.txt ]; do sleep 0.01; done
    echo "$(tail -n 1 rss.txt) $(((t1 - t0) / 1000000)) $(((t2 - t1) / 1000000))"
}

read -r small_kib _ _ < <(measure small.bin)
read -r big_kib insert_ms save_ms < <(measure big.bin)
echo "1 KiB file:  peak RSS ${small_kib} KiB"
echo "${mb} MiB file: peak RSS ${big_kib} KiB; insert ${insert_ms} ms, save ${save_ms} ms (screen-polled)"
awk -v b="$big_kib" -v s="$small_kib" 'BEGIN {
    printf "peak RSS %.1f MiB (goal < 16), ratio to the 1 KiB file %.2f\n", b / 1024, b / s }'
