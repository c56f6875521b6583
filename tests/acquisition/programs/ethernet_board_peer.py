#!/usr/bin/python3
# An outside Ethernet board, written from the command frame table and the board's two-connection
# description alone. It listens on two loopback ports (printed as "<data> <cmd>"): the command
# port takes frames FD FC FB FA, uint16 N, uint16 command id, payload, 04 03 02 01 (little-endian;
# a reply carries the id + 0x100) and answers open command mode (version 3, buffer 128), read
# version (version 2/3 text layout) and close command mode; the data port streams a fixed
# sequence, written once to the file named by the first argument, from its start on every new
# data connection, paused while command mode is open. Command mode ends with its connection.
# It ends after its second data connection closed, or after 20 s.
import os
import random
import select
import socket
import struct
import sys
import time

MAGIC = b"\xfd\xfc\xfb\xfa"
TAIL = b"\x04\x03\x02\x01"
VERSION_TEXT = b"KX4-PY-2.7"

rng = random.Random(4117)
SEQUENCE = bytes(rng.getrandbits(8) for _ in range(300000))
with open(sys.argv[1], "wb") as f:
    f.write(SEQUENCE)


def listener():
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(("127.0.0.1", 0))
    s.listen(2)
    return s


data_listener = listener()
cmd_listener = listener()
print(data_listener.getsockname()[1], cmd_listener.getsockname()[1], flush=True)

data_conn = None
data_at = 0
data_connections = 0
cmd_conn = None
pending = b""
command_mode = False


def reply(command, payload):
    body = struct.pack("<H", command + 0x100) + payload
    cmd_conn.sendall(MAGIC + struct.pack("<H", len(body)) + body + TAIL)


def answer(command, payload):
    global command_mode
    if command == 0xFF:
        command_mode = True
        reply(command, struct.pack("<HHH", 0, 3, 128))
    elif command == 0x00:
        reply(command, struct.pack("<HH", 0, len(VERSION_TEXT)) + VERSION_TEXT)
    elif command == 0xFE:
        command_mode = False
        reply(command, struct.pack("<H", 0))
    else:
        reply(command, struct.pack("<H", 0))


def take_frames():
    global pending
    while True:
        start = pending.find(MAGIC)
        if start < 0 or len(pending) < start + 6:
            return
        pending = pending[start:]
        length = struct.unpack_from("<H", pending, 4)[0]
        if len(pending) < 10 + length:
            return
        frame, pending = pending[: 10 + length], pending[10 + length :]
        if frame[6 + length :] != TAIL or length < 2:
            continue
        answer(struct.unpack_from("<H", frame, 6)[0], frame[8 : 6 + length])


deadline = time.monotonic() + 20
while time.monotonic() < deadline:
    readers = [data_listener, cmd_listener] + [c for c in (data_conn, cmd_conn) if c]
    streaming = data_conn is not None and not command_mode and data_at < len(SEQUENCE)
    writers = [data_conn] if streaming else []
    readable, writable, _ = select.select(readers, writers, [], 0.05)
    if data_listener in readable:
        if data_conn:
            data_conn.close()
        data_conn, _ = data_listener.accept()
        data_conn.setblocking(False)
        data_at = 0
        data_connections += 1
    if cmd_listener in readable:
        if cmd_conn:
            cmd_conn.close()
        cmd_conn, _ = cmd_listener.accept()
        pending = b""
    if data_conn and data_conn in readable:
        try:
            gone = data_conn.recv(4096) == b""
        except OSError:
            gone = True
        if gone:
            data_conn.close()
            data_conn = None
            if data_connections >= 2:
                break
    if cmd_conn and cmd_conn in readable:
        try:
            chunk = cmd_conn.recv(4096)
        except OSError:
            chunk = b""
        if chunk:
            pending += chunk
            take_frames()
        else:
            cmd_conn.close()
            cmd_conn = None
            command_mode = False
    if data_conn and data_conn in writable:
        try:
            data_at += data_conn.send(SEQUENCE[data_at : data_at + 16384])
        except BlockingIOError:
            pass
        except OSError:
            data_conn.close()
            data_conn = None
sys.exit(0)
