#!/usr/bin/env bash
# Opening a sparse 16 GiB file against a 1 KiB file: time from launch to the first
# frame and peak RSS of the whole process, as ratios (goal: both under 1.2).
set -u
bin=$(realpath "$1")
runs=${RUNS:-7}
. "$(dirname "$0")/../tests/e2e/lib.sh"
e2e_start 80 25
truncate -s 16G big.bin
head -c 1024 /dev/urandom >small.bin

# One run: prints "milliseconds-to-first-frame peak-kib".
measure() {
    local file=$1 start end
    e2e_tmux clear-history -t main
    e2e_run "clear"
    sleep 0.1
    start=$(date +%s%N)
    e2e_run "/usr/bin/time -f %M -o rss.txt $bin $file"
    until e2e_screen | grep -qF "F1=Help"; do sleep 0.002; done
    end=$(date +%s%N)
    e2e_keys M-x
    until [ -s rss.txt ]; do sleep 0.01; done
    echo "$(((end - start) / 1000000)) $(tail -n 1 rss.txt)"
    rm -f rss.txt
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

for f in small big; do
    : >"$f.times"
    : >"$f.rss"
    for i in $(seq 1 "$runs"); do
        read -r ms kib < <(measure "$f.bin")
        echo "$ms" >>"$f.times"
        echo "$kib" >>"$f.rss"
    done
done
st=$(median <small.times); bt=$(median <big.times)
sr=$(median <small.rss); br=$(median <big.rss)
echo "open 1 KiB:        first frame ${st} ms, peak RSS ${sr} KiB (median of $runs)"
echo "open 16 GiB:       first frame ${bt} ms, peak RSS ${br} KiB (median of $runs)"
awk -v a="$bt" -v b="$st" -v c="$br" -v d="$sr" 'BEGIN {
    printf "ratio first frame %.2f (goal < 1.2), ratio peak RSS %.2f (goal < 1.2)\n", (b ? a / b : 1), c / d }'
