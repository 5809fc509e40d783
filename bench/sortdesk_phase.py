#!/usr/bin/env python3
"""Times SORTDESK's move phase alone, from outside the process.

usage: sortdesk_phase.py KEYFILE DIRECTORY SORTDESK NODE

The keys go in through a pipe in three pieces: all but the last three bytes (every entry
but the last, browsed and assigned), then the key that accepts the last entry (the move
phase begins), then the two that end the run. Before each piece the driver waits until
SORTDESK waits for a key with nothing left in the pipe, so the time
between the second and third pieces is the move phase: planning, journal, every move and
filing, the new listing, up to the prompt that follows. Prints that time in seconds.
Standard output goes to /dev/null; DOS_DRIVES comes from the environment.
"""
import array
import fcntl
import os
import subprocess
import sys
import termios
import time


def blocked_on_input(pid):
    """True while the process waits for a key without end: poll with no time limit
    (system call 7) on the key input and the wake-up pipe of the terminal's signals (one
    or two descriptors), or read on descriptor 0 (system call 0)."""
    try:
        with open("/proc/%d/syscall" % pid) as f:
            fields = f.read().split()
    except OSError:
        return False
    if len(fields) < 4:
        return False
    if fields[0] == "7":
        return int(fields[2], 16) in (1, 2) and int(fields[3], 16) == 0xffffffff
    return fields[0] == "0" and int(fields[1], 16) == 0


def pipe_empty(process):
    waiting = array.array("i", [0])
    fcntl.ioctl(process.stdin.fileno(), termios.FIONREAD, waiting)
    return waiting[0] == 0


def wait_until_blocked(process):
    deadline = time.monotonic() + 300
    while not (pipe_empty(process) and blocked_on_input(process.pid)):
        if process.poll() is not None:
            sys.exit("sortdesk_phase.py: SORTDESK ended early (exit %d)" % process.returncode)
        if time.monotonic() > deadline:
            process.kill()
            sys.exit("sortdesk_phase.py: SORTDESK never waited for a key")
        time.sleep(0.00002)


def main():
    keyfile, directory, sortdesk, node = sys.argv[1:5]
    keys = open(keyfile, "rb").read()
    browse, accept, finish = keys[:-3], keys[-3:-2], keys[-2:]
    with open(os.devnull, "wb") as null:
        process = subprocess.Popen([sortdesk, node], cwd=directory, stdin=subprocess.PIPE,
                                   stdout=null, stderr=null)
        process.stdin.write(browse)
        process.stdin.flush()
        wait_until_blocked(process)
        start = time.monotonic()
        process.stdin.write(accept)
        process.stdin.flush()
        wait_until_blocked(process)
        end = time.monotonic()
        process.stdin.write(finish)
        process.stdin.close()
        process.wait()
    print("%.6f" % (end - start))


main()
