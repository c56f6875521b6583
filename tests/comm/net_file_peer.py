#!/usr/bin/python3
"""A client of the socket file-transfer protocol written from its message tables alone.

Usage: net_file_peer.py PORT SCRATCH_FOLDER. Prints one line per failed check and "ALL OK" at
the end when every check passed."""
import hashlib
import os
import socket
import struct
import sys

PORT = int(sys.argv[1])
ROOT = sys.argv[2]
TAG = 0xABCDBBBB
VERSION = 0x10000003
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL", what, flush=True)


class Peer:
    def __init__(self):
        self.sock = socket.create_connection(("127.0.0.1", PORT), timeout=5)
        # Packet-mode handshake to destination -4: magic, version, own id.
        self.packet(-4, struct.pack("<IIQ", 0xABCDDCBA, 1, 0))

    def packet(self, dest, payload):
        self.sock.sendall(struct.pack("<IIqI", TAG, 0, dest, len(payload)) + payload)

    def take(self, n):
        data = b""
        while len(data) < n:
            chunk = self.sock.recv(n - len(data))
            if not chunk:
                return None
            data += chunk
        return data

    def reply(self, timeout=5.0):
        self.sock.settimeout(timeout)
        try:
            head = self.take(20)
        except socket.timeout:
            return None
        if head is None:
            return None
        tag, _code, _dest, length = struct.unpack("<IIqI", head)
        check(tag == TAG, "packet tag")
        return self.take(length)

    def ask(self, seq, typ, cookie, body, version=VERSION):
        self.packet(-3, struct.pack("<IIIQ", version, seq, typ, cookie) + body)
        return self.reply()


def text(s, n):
    raw = s.encode()[: n - 1]
    return raw + b"\0" * (n - len(raw))


def header_ok(r, seq, typ, cookie, size, name):
    check(r is not None, name + ": reply arrived")
    if r is None:
        return False
    check(len(r) == size, "%s: size %d, expected %d" % (name, len(r), size))
    check(r[:4] == b"\x03\x00\x00\x10", name + ": version bytes 03 00 00 10")
    ver, rseq, rtyp, rcookie = struct.unpack_from("<IIIQ", r, 0)
    check(rseq == seq, name + ": sequence")
    check(rtyp == typ, name + ": type %d" % rtyp)
    check(rcookie == cookie, name + ": cookie")
    return len(r) == size


p = Peer()
data_path = os.path.join(ROOT, "data.bin")
content = bytes((i * 13) & 0xFF for i in range(5000))
with open(data_path, "wb") as f:
    f.write(content)
os.mkdir(os.path.join(ROOT, "sub"))

cookie = 0xFEDCBA9876543210
r = p.ask(1, 1, cookie, struct.pack("<i", 0))
header_ok(r, 1, 2, cookie, 280, "folder path")

r = p.ask(2, 3, cookie + 1, text(data_path, 260) + text("rb", 16))
if header_ok(r, 2, 4, cookie + 1, 28, "open"):
    handle = struct.unpack_from("<Q", r, 20)[0]
    check(handle != 0, "open: handle")
else:
    handle = 0

r = p.ask(3, 11, 7, struct.pack("<Q", handle))
if header_ok(r, 3, 12, 7, 28, "size"):
    check(struct.unpack_from("<Q", r, 20)[0] == 5000, "size: value")

r = p.ask(4, 13, 8, struct.pack("<QQI", handle, 1000, 300))
if header_ok(r, 4, 14, 8, 24 + 300, "read"):
    check(struct.unpack_from("<I", r, 20)[0] == 300, "read: count")
    check(r[24:] == content[1000:1300], "read: data")
r = p.ask(5, 13, 9, struct.pack("<QQI", handle, 0, 0))
header_ok(r, 5, 14, 9, 24, "read of 0 bytes")
r = p.ask(6, 13, 10, struct.pack("<QQI", 0, 0, 100))
header_ok(r, 6, 14, 10, 24, "read of the null handle")

r = p.ask(7, 5, 11, struct.pack("<Q", handle))
if header_ok(r, 7, 6, 11, 24, "close"):
    check(struct.unpack_from("<i", r, 20)[0] == 1, "close: result")

out_path = os.path.join(ROOT, "out.bin")
r = p.ask(8, 3, 12, text(out_path, 260) + text("wb", 16))
whandle = struct.unpack_from("<Q", r, 20)[0] if header_ok(r, 8, 4, 12, 28, "open for writing") else 0
r = p.ask(9, 15, 13, struct.pack("<QQI", whandle, 0, 6) + b"abcdef")
if header_ok(r, 9, 16, 13, 24, "write"):
    check(struct.unpack_from("<I", r, 20)[0] == 6, "write: count")
p.ask(10, 5, 14, struct.pack("<Q", whandle))
with open(out_path, "rb") as f:
    check(f.read() == b"abcdef", "write: file content")

r = p.ask(11, 17, 15, text(data_path, 260))
if header_ok(r, 11, 18, 15, 36, "md5"):
    check(r[20:36] == hashlib.md5(content).digest(), "md5: digest")

r = p.ask(12, 19, 16, text(ROOT, 260))
if r is not None:
    a, b = struct.unpack_from("<ii", r, 20)
    header_ok(r, 12, 20, 16, 28 + a + b, "folder list")
    check(r[28:28 + a] == b"sub", "folder list: folders")
    check(r[28 + a:] == b"data.bin/out.bin", "folder list: files")
else:
    check(False, "folder list: reply arrived")

r = p.ask(13, 9, 17, text(out_path, 260) + text(out_path + ".moved", 260))
if header_ok(r, 13, 10, 17, 24, "rename"):
    check(os.path.exists(out_path + ".moved"), "rename: done")
r = p.ask(14, 7, 18, text(out_path + ".moved", 260))
if header_ok(r, 14, 8, 18, 24, "delete"):
    check(not os.path.exists(out_path + ".moved"), "delete: done")
r = p.ask(15, 7, 19, text(out_path + ".moved", 260))
if header_ok(r, 15, 8, 19, 24, "delete of a missing file"):
    check(struct.unpack_from("<i", r, 20)[0] == 1, "delete of a missing file: result 1")
r = p.ask(16, 21, 20, text(os.path.join(ROOT, "made"), 260))
if header_ok(r, 16, 22, 20, 24, "make folder"):
    check(os.path.isdir(os.path.join(ROOT, "made")), "make folder: done")
open(os.path.join(ROOT, "made", "x"), "w").close()
r = p.ask(17, 23, 21, text(os.path.join(ROOT, "made"), 260))
if header_ok(r, 17, 24, 21, 24, "empty folder"):
    check(os.listdir(os.path.join(ROOT, "made")) == [], "empty folder: emptied")

# A 300-character path travels as its first 259 characters.
prefix = ROOT + "/"
long_path = prefix + "L" * (300 - len(prefix))
r = p.ask(18, 3, 22, text(long_path, 260) + text("wb", 16))
header_ok(r, 18, 4, 22, 28, "open of a long path")
check(os.path.exists(long_path[:259]), "long path cut at 259")

# No reply to types 0, 2 and 25; the next request is the next answer.
for seq, typ in ((19, 0), (20, 2), (21, 25)):
    p.packet(-3, struct.pack("<IIIQ", VERSION, seq, typ, 0) + b"\0" * 300)
r = p.ask(22, 1, 23, struct.pack("<i", 0))
header_ok(r, 22, 2, 23, 280, "answer after unknown types")

# Sequences are echoed as they are, the wrapped value included.
r = p.ask(0xFFFFFFFF, 1, 24, struct.pack("<i", 0))
header_ok(r, 0xFFFFFFFF, 2, 24, 280, "highest sequence")

# A foreign version drops this client.
bad = Peer()
bad.packet(-3, struct.pack("<IIIQ", 0x10000002, 1, 1, 0) + struct.pack("<i", 0))
check(bad.reply() is None, "bad version: connection ended without a reply")

print("ALL OK" if not failures else "FAILED %d" % len(failures), flush=True)
