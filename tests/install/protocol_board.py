#!/usr/bin/python3
"""A board that speaks the binary command protocol on a pseudo-terminal, for the protocol host.

usage: protocol_board.py <scratch dir> <host> [host args...]
The host gets the terminal's path as its last argument. The board keeps registers per chip
address and answers open command mode (0xFF, protocol version as asked, a 100-byte buffer),
close (0xFE), version (0x00, as a version-3 text), register write (0x01) and read (0x02), both
with a chip address and 32-bit addresses and values. Every frame is magic FD FC FB FA, uint16
N, uint16 command id, N - 2 payload bytes, tail 04 03 02 01; a reply carries the id + 0x100.
It writes how many frames of each command came into <scratch>/board.txt, the host's output into
<scratch>/out.txt, and exits with the host's exit code.
"""
import os
import pty
import select
import struct
import subprocess
import sys
import tty

MAGIC = b"\xfd\xfc\xfb\xfa"
TAIL = b"\x04\x03\x02\x01"
BUFFER_SIZE = 100
VERSION_TEXT = b"pty-board 1.4.2"
NAMES = {0xFF: "open", 0xFE: "close", 0x00: "version", 0x01: "write", 0x02: "read"}


def frame(command, payload):
    body = struct.pack("<H", command) + payload
    return MAGIC + struct.pack("<H", len(body)) + body + TAIL


def answer(command, payload, registers):
    ok = struct.pack("<H", 0)
    if command == 0xFF:
        version = struct.unpack_from("<H", payload)[0] if len(payload) >= 2 else 0
        reply = struct.pack("<HHH", 0, version, BUFFER_SIZE)
    elif command == 0xFE:
        reply = ok
    elif command == 0x00:
        reply = struct.pack("<HH", 0, len(VERSION_TEXT)) + VERSION_TEXT
    elif command == 0x01:
        chip = struct.unpack_from("<H", payload)[0]
        for offset in range(2, len(payload) - 7, 8):
            address, value = struct.unpack_from("<II", payload, offset)
            registers[(chip, address)] = value
        reply = ok
    elif command == 0x02:
        chip = struct.unpack_from("<H", payload)[0]
        addresses = struct.unpack_from("<%dI" % ((len(payload) - 2) // 4), payload, 2)
        reply = ok + b"".join(struct.pack("<I", registers.get((chip, a), 0)) for a in addresses)
    else:
        reply = struct.pack("<H", 1)  # a command this board does not know
    return frame(command + 0x100, reply)


def take_frames(pending):
    """Whole frames at the front of pending, as (command, payload); the rest stays."""
    frames = []
    while True:
        start = pending.find(MAGIC)
        if start < 0:
            del pending[:max(0, len(pending) - 3)]
            return frames
        del pending[:start]
        if len(pending) < 6:
            return frames
        n = struct.unpack_from("<H", pending, 4)[0]
        if len(pending) < 10 + n:
            return frames
        if n >= 2 and pending[6 + n:10 + n] == TAIL:
            frames.append((struct.unpack_from("<H", pending, 6)[0], bytes(pending[8:6 + n])))
            del pending[:10 + n]
        else:
            del pending[:4]


def main():
    scratch, host = sys.argv[1], sys.argv[2:]
    master, slave = pty.openpty()
    tty.setraw(slave)
    registers, counts, pending = {}, {}, bytearray()
    with open(os.path.join(scratch, "out.txt"), "wb") as out:
        child = subprocess.Popen(host + [os.ttyname(slave)], stdout=out, stderr=subprocess.STDOUT)
        while child.poll() is None:
            readable, _, _ = select.select([master], [], [], 0.05)
            if not readable:
                continue
            try:
                pending += os.read(master, 65536)
            except OSError:
                continue
            for command, payload in take_frames(pending):
                name = NAMES.get(command, "0x%02X" % command)
                counts[name] = counts.get(name, 0) + 1
                os.write(master, answer(command, payload, registers))
        status = child.wait()
    os.close(master)
    os.close(slave)
    with open(os.path.join(scratch, "board.txt"), "w") as f:
        f.write("frames: %s\n" % ", ".join("%s %d" % item for item in sorted(counts.items())))
        f.write("registers: %d\n" % len(registers))
    return status


if __name__ == "__main__":
    sys.exit(main())
