#!/usr/bin/python3
"""A serial board for the leak host: a pseudo-terminal behind a COM link that streams the bytes
of a recording, over and over, while the host runs.

usage: leak_host_board.py <scratch dir> <COM port> <recording folder> <host> <host args...>
Exits with the host's exit code; the host's output goes to <scratch>/out.txt and err.txt.
"""
import glob
import gzip
import os
import pty
import select
import subprocess
import sys
import tty


def recording_bytes(folder):
    data = b""
    for path in sorted(glob.glob(os.path.join(folder, "RadarData_*"))):
        with (gzip.open(path) if path.endswith(".gz") else open(path, "rb")) as f:
            data += f.read()
    return data


def main():
    scratch, port, folder, host = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    stream = recording_bytes(folder)
    if not stream:
        print("no recording bytes in", folder)
        return 1
    master, slave = pty.openpty()
    tty.setraw(slave)
    links = os.path.join(scratch, "ports")
    os.makedirs(links, exist_ok=True)
    link = os.path.join(links, "COM" + port)
    if os.path.lexists(link):
        os.remove(link)
    os.symlink(os.ttyname(slave), link)
    os.set_blocking(master, False)
    env = dict(os.environ, ZOLT_SERIAL_DIR=links)
    with open(os.path.join(scratch, "out.txt"), "wb") as out, open(os.path.join(scratch, "err.txt"), "wb") as err:
        child = subprocess.Popen(host, stdout=out, stderr=err, env=env)
        offset = 0
        while child.poll() is None:
            readable, writable, _ = select.select([master], [master], [], 0.05)
            if readable:
                try:
                    os.read(master, 65536)
                except OSError:
                    pass
            if writable:
                try:
                    offset += os.write(master, stream[offset:offset + 4096])
                except (BlockingIOError, OSError):
                    pass
                if offset >= len(stream):
                    offset = 0
        status = child.wait()
    os.close(master)
    os.close(slave)
    return status


if __name__ == "__main__":
    sys.exit(main())
