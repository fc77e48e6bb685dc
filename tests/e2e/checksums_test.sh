#!/usr/bin/env bash
# Alt+H shows what sha256sum, sha1sum, md5sum and Python's zlib print for the same bytes:
# for a block over the pass's chunk borders, with pending changes inside it, and for a
# sparse 5 GiB file.
set -u
bin=$(realpath "$1")
. "$(dirname "$0")/lib.sh"
e2e_start 80 25

python3 - <<'EOF2'
import random
random.seed(27)
open('f.bin', 'wb').write(bytes(random.getrandbits(8) for _ in range(3 * 2**20 + 5)))
EOF2

# The box's lines for a file: the three tools and zlib (CRC-32 and Adler-32), in its layout.
# They run side by side; each reads the whole file.
expected_lines() { # file
    python3 - "$1" >"$1.zlib" <<'EOF2' &
import sys, zlib
crc, adler = 0, 1
with open(sys.argv[1], 'rb') as f:
    while True:
        chunk = f.read(1 << 24)
        if not chunk:
            break
        crc = zlib.crc32(chunk, crc)
        adler = zlib.adler32(chunk, adler)
print('CRC-32    %08x' % crc)
print('Adler-32  %08x' % adler)
EOF2
    md5sum <"$1" >"$1.md5" &
    sha1sum <"$1" >"$1.sha1" &
    sha256sum <"$1" >"$1.sha256" &
    wait
    cat "$1.zlib"
    echo "MD5       $(cut -c1-32 "$1.md5")"
    echo "SHA-1     $(cut -c1-40 "$1.sha1")"
    echo "SHA-256   $(cut -c1-64 "$1.sha256")"
}

expect_sums() { # name file seconds
    local line
    while IFS= read -r line; do
        e2e_wait_for "$line" "${3:-5}"
        e2e_expect "$1: ${line%% *}" $? "screen lacks [$line]:
$(e2e_screen)"
    done < <(expected_lines "$2")
}

# Three bytes typed over the first MiB border (the whole file's first chunk border) and three
# over the block's, then the block from 100 bytes before the first MiB to the end.
e2e_run "$bin f.bin"
e2e_expect_screen "opened" "  0%         0        0h  H f.bin"
e2e_keys F2
e2e_expect_screen "goto box" "Location:"
e2e_keys f f f f f h Enter
e2e_expect_screen "at the last byte of the first MiB" "   1048575    fffffh  H"
e2e_keys f f 0 0 a b
e2e_expect_screen "three bytes changed" "   1048578   100002h  H*"
e2e_keys F2
e2e_keys 2 0 9 7 0 5 1 Enter
e2e_expect_screen "at the block's chunk border" "   2097051   1fff9bh  H*"
e2e_keys 0 1 0 2 0 3
e2e_keys F2
e2e_keys f f f 9 c h Enter
e2e_expect_screen "at the block's start" "   1048476    fff9ch  H*"
e2e_keys S-C-PageDown
e2e_expect_screen "marked to the end" "   3145733   300005hB H*"
e2e_keys M-h
e2e_expect_screen "the block's box" "Block of 2097257 bytes at 1048476 (FFF9Ch)"
python3 - <<'EOF2'
data = bytearray(open('f.bin', 'rb').read())
data[1048575:1048578] = bytes([0xff, 0x00, 0xab])
data[2097051:2097054] = bytes([0x01, 0x02, 0x03])
open('model.bin', 'wb').write(data)
open('block.bin', 'wb').write(data[1048476:])
EOF2
expect_sums "block with pending changes" block.bin
e2e_keys Enter
e2e_keys M-h
e2e_expect_screen "the file's box" "Whole file, 3145733 bytes"
expect_sums "whole file with pending changes" model.bin
e2e_keys Enter
e2e_keys M-x
e2e_expect_screen "the save question" "Save"
e2e_keys n
e2e_wait_shell

# 5 GiB with a few bytes here and there, most of it holes.
truncate -s 5G big.bin
for at in 0 1073741823 4294967295 5368709000; do
    printf 'NB32' | dd of=big.bin bs=1 seek=$at conv=notrunc status=none
done
truncate -s 5G big.bin
expected_lines big.bin >big.sums &
sums=$!
e2e_run "$bin big.bin"
e2e_expect_screen "opened" "4e 42 33 32"
e2e_keys M-h
e2e_expect_screen "the pass shows its progress" "Computing Checksums..."
wait $sums
while IFS= read -r line; do
    e2e_wait_for "$line" 120
    e2e_expect "sparse 5 GiB: ${line%% *}" $? "screen lacks [$line]:
$(e2e_screen)"
done <big.sums
e2e_expect_screen "the file's box" "Whole file, 5368709120 bytes"
e2e_keys Enter M-x
e2e_wait_shell
exit $E2E_FAIL
