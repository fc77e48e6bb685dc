#!/usr/bin/env bash
# Keys sent at once, on a pseudo-terminal of 80 x 25 over a 1 GiB file: the time from the
# keys' write until the program's last byte of output, and the bytes it wrote, for one
# PgDn against 100 PgDn at once, and for one Right against 1000 Right at once.
# Goals: 100 PgDn within 3x one PgDn and at most 10 pages' worth of bytes; 1000 Right
# within 3x one Right.
set -u
bin=$(realpath "$1")
runs=${RUNS:-7}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# Varied bytes for the first 64 MiB, so that every page differs from the next; the rest
# of the gigabyte is a hole.
python3 -c 'import random,sys; sys.stdout.buffer.write(random.Random(30).randbytes(64 << 20))' \
    >"$dir/big.bin"
truncate -s 1G "$dir/big.bin"
python3 - "$bin" "$dir/big.bin" "$runs" <<'PY'
import fcntl, os, select, statistics, struct, subprocess, sys, termios, time

prog, path, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
master, slave = os.openpty()
fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
env = {"PATH": "/usr/bin:/bin", "HOME": os.path.dirname(path), "TERM": "xterm-256color",
       "LANG": "C.UTF-8"}

def own_terminal():
    os.setsid()
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)

proc = subprocess.Popen([prog, path], stdin=slave, stdout=slave, stderr=slave, env=env,
                        preexec_fn=own_terminal, cwd=os.path.dirname(path))
os.close(slave)

def drain(quiet=0.3):
    """Reads until the program has written nothing for quiet seconds: (bytes, last byte's time)."""
    n, last = 0, time.perf_counter()
    while True:
        r, _, _ = select.select([master], [], [], quiet)
        if not r:
            return n, last
        try:
            data = os.read(master, 65536)
        except OSError:
            return n, last
        if not data:
            return n, last
        n += len(data)
        last = time.perf_counter()

def settle(keys):
    start = time.perf_counter()
    os.write(master, keys)
    n, last = drain()
    return (last - start) * 1000.0, n

drain(1.0)
home = b"\x1b[1;5H"  # Ctrl+Home: back to the top between runs
def measure(keys):
    times, sizes = [], []
    for _ in range(runs):
        settle(home)
        ms, n = settle(keys)
        times.append(ms)
        sizes.append(n)
    return statistics.median(times), statistics.median(sizes)

pgdn, right = b"\x1b[6~", b"\x1b[C"
one_page, one_page_bytes = measure(pgdn)
many_pages, many_pages_bytes = measure(pgdn * 100)
one_right, _ = measure(right)
many_right, many_right_bytes = measure(right * 1000)
os.write(master, b"\x1bx")  # Alt+X
drain(0.5)
proc.wait(timeout=5)

def goal(ok):
    return "met" if ok else "MISSED"

print("held_keys (80x25 pseudo-terminal, 1 GiB file, median of %d)" % runs)
print("  1 PgDn             %7.2f ms  %6d bytes" % (one_page, one_page_bytes))
print("  100 PgDn at once   %7.2f ms  %6d bytes  ratio %.2f (goal <= 3: %s)  bytes %.1f pages (goal <= 10: %s)"
      % (many_pages, many_pages_bytes, many_pages / one_page, goal(many_pages <= 3 * one_page),
         many_pages_bytes / one_page_bytes, goal(many_pages_bytes <= 10 * one_page_bytes)))
print("  1 Right            %7.2f ms" % one_right)
print("  1000 Right at once %7.2f ms  %6d bytes  ratio %.2f (goal <= 3: %s)"
      % (many_right, many_right_bytes, many_right / one_right, goal(many_right <= 3 * one_right)))
print("  for reference, the fastest peer quoted in the issue settled 100 PgDn in 13-17 ms")
PY
