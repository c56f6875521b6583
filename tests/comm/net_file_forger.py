#!/usr/bin/python3
"""A third client of a socket file server that forges replies for the other clients.

Usage: net_file_forger.py PORT [SOCKET...]. After its handshake it prints "flooding" and sends,
until a line arrives on its standard input, open, size and read replies (types 4, 12 and 14,
all naming the same 512 forged bytes) for every sequence number from 0 to 63, each addressed to
all clients (-1), to all others (-2) and to every socket number given. Then it prints
"received N": the bytes the server sent back to it."""
import select
import socket
import struct
import sys
import threading

PORT = int(sys.argv[1])
SOCKETS = [int(s) for s in sys.argv[2:]]
TAG = 0xABCDBBBB
VERSION = 0x10000003
FORGED = b"FORGED!!" * 64

sock = socket.create_connection(("127.0.0.1", PORT), timeout=5)
sock.settimeout(None)


def packet(dest, payload):
    return struct.pack("<IIqI", TAG, 0, dest, len(payload)) + payload


def reply(seq, typ, body):
    return struct.pack("<IIIQ", VERSION, seq, typ, seq) + body


received = 0


def drain():
    # Whatever comes back is counted and thrown away, so that the server never blocks on us.
    global received
    while True:
        try:
            chunk = sock.recv(65536)
        except OSError:
            return
        if not chunk:
            return
        received += len(chunk)


sock.sendall(packet(-4, struct.pack("<IIQ", 0xABCDDCBA, 1, 666)))
reader = threading.Thread(target=drain, daemon=True)
reader.start()

forged = []
for seq in range(64):
    forged.append(reply(seq, 4, struct.pack("<Q", 1)))
    forged.append(reply(seq, 12, struct.pack("<Q", len(FORGED))))
    forged.append(reply(seq, 14, struct.pack("<I", len(FORGED)) + FORGED))
burst = b"".join(packet(dest, r) for dest in [-1, -2] + SOCKETS for r in forged)

print("flooding", flush=True)
while not select.select([sys.stdin], [], [], 0)[0]:
    sock.sendall(burst)
sock.shutdown(socket.SHUT_WR)
reader.join(5)
print("received %d" % received, flush=True)
