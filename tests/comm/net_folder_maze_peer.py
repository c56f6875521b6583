#!/usr/bin/python3
"""A socket file server whose folder tree never ends, written from the protocol's tables alone.

Usage: net_folder_maze_peer.py MODE. Listens on 127.0.0.1 (port 0) and prints the port as its
first line; serves one client, then exits.
  up     every folder lists one subfolder "up" (a link back up) and no identities
  fresh  the same, with a fresh identity for every folder it names
  wide   the top folder and each of its subfolders list 200 subfolders, with fresh identities
After 30000 folder lists it answers empty lists, so a client without bounds ends too; it
exits when the client has gone (or after 300 s)."""
import socket
import struct
import sys
import time

MODE = sys.argv[1]
TAG = 0xABCDBBBB
VERSION = 0x10000003
ID_TAG = 0x53444946
LIST, LISTED = 19, 20
WIDE = 200

listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(1)
print(listener.getsockname()[1], flush=True)
listener.settimeout(60)
conn, _ = listener.accept()
conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
deadline = time.monotonic() + 300


def take(n):
    data = b""
    while len(data) < n:
        conn.settimeout(max(0.1, deadline - time.monotonic()))
        chunk = conn.recv(n - len(data))
        if not chunk:
            return None
        data += chunk
    return data


def packet():
    head = take(20)
    if head is None:
        return None
    _tag, _code, _dest, length = struct.unpack("<IIqI", head)
    return take(length)


def send(payload):
    conn.sendall(struct.pack("<IIqI", TAG, 0, 0, len(payload)) + payload)


next_id = 1


def fresh_ids(count):
    global next_id
    ids = b"".join(struct.pack("<QQ", 7, next_id + k) for k in range(count))
    next_id += count
    return ids


def listing(path, asked_ids, served):
    """The folder names and the identity block of one folder list reply."""
    if served >= 30000:
        names = []
    elif MODE == "wide":
        below = path.replace("\\", "/").rstrip("/").count("/") - 1  # levels below "/maze"
        names = ["d%03d" % k for k in range(WIDE)] if below < 2 else []
    else:
        names = ["up"]
    block = b""
    if asked_ids and MODE != "up":
        block = struct.pack("<II", ID_TAG, len(names) + 1) + fresh_ids(len(names) + 1)
    return "/".join(names).encode(), block


served = 0
try:
    packet()  # the handshake
    while time.monotonic() < deadline:
        request = packet()
        if request is None:
            break
        _ver, seq, typ, cookie = struct.unpack_from("<IIIQ", request, 0)
        head = struct.pack("<IIIQ", VERSION, seq, typ + 1, cookie)
        if typ != LIST:
            send(head + struct.pack("<I", 0))
            continue
        path = request[20:280].split(b"\0", 1)[0].decode(errors="replace")
        asked = len(request) >= 284 and struct.unpack_from("<I", request, 280)[0] == ID_TAG
        folders, block = listing(path, asked, served)
        served += 1
        send(head + struct.pack("<ii", len(folders), 0) + folders + block)
except (socket.timeout, ConnectionError):
    pass
