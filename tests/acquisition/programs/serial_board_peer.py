#!/usr/bin/python3
# An outside board for the serial device, written from the command frame table alone: a frame is
# FD FC FB FA, uint16 N (command id and payload), uint16 command id, payload, 04 03 02 01, all
# little-endian; a reply carries the request id + 0x100. It answers open command mode (version 1,
# buffer 64), read version (version-1 layout) and register reads (A16_D16 with a chip address:
# value = address * 3 + chip), prints the slave's path, and ends after the close command or 20 s.
import os
import select
import struct
import sys
import time
import tty

MAGIC = b"\xfd\xfc\xfb\xfa"
TAIL = b"\x04\x03\x02\x01"

master, slave = os.openpty()
tty.setraw(slave)
print(os.ttyname(slave), flush=True)


def reply(command, payload):
    body = struct.pack("<H", command + 0x100) + payload
    os.write(master, MAGIC + struct.pack("<H", len(body)) + body + TAIL)


def answer(command, payload):
    if command == 0xFF:
        reply(command, struct.pack("<HHH", 0, 1, 64))
    elif command == 0x00:
        reply(command, struct.pack("<HHHHHH", 0, 7, 9, 2, 0, 5))
    elif command == 0x02:
        chip = struct.unpack_from("<H", payload, 0)[0]
        count = (len(payload) - 2) // 2
        addresses = struct.unpack_from("<%dH" % count, payload, 2)
        values = [(a * 3 + chip) & 0xFFFF for a in addresses]
        reply(command, struct.pack("<H%dH" % count, 0, *values))
    else:
        reply(command, struct.pack("<H", 0))
    return command != 0xFE


pending = b""
deadline = time.monotonic() + 20
running = True
while running and time.monotonic() < deadline:
    ready, _, _ = select.select([master], [], [], 0.1)
    if not ready:
        continue
    pending += os.read(master, 4096)
    while running:
        start = pending.find(MAGIC)
        if start < 0 or len(pending) < start + 6:
            break
        pending = pending[start:]
        length = struct.unpack_from("<H", pending, 4)[0]
        if len(pending) < 10 + length:
            break
        frame, pending = pending[: 10 + length], pending[10 + length :]
        if frame[6 + length :] != TAIL or length < 2:
            pending = frame[1:] + pending
            continue
        command = struct.unpack_from("<H", frame, 6)[0]
        running = answer(command, frame[8 : 6 + length])
time.sleep(0.2)
sys.exit(0)
