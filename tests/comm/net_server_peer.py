#!/usr/bin/python3
"""Peers that cost a socket file server (or its clients) what a careless or hostile host could,
written from the protocol's message tables alone. Every mode ends by itself within its time.

  silent-server SECONDS       a file server on 127.0.0.1 (its port printed first) that answers
                              open and size but never a read or a digest; serves one connection
                              after another until SECONDS pass
  queue-close PORT FILE N     opens FILE, sends N reads of 64 MiB at once and closes as soon as
                              the first reply begins
  never-read PORT FILE N SEC  the same, but stays SEC seconds without reading a byte
  trickle PORT IP SEC         from IP: announces a 256 MiB packet, then sends a byte a second;
                              prints "dropped after S" once the server ends it, else "held"
  crowd PORT IP COUNT SEC     COUNT idle connections from IP; prints "kept K" (those the server
                              did not end within 2 s), holds them until SEC pass
"""
import select
import socket
import struct
import sys
import time

TAG = 0xABCDBBBB
VERSION = 0x10000003
HUGE = 64 << 20


def packet(dest, payload):
    return struct.pack("<IIqI", TAG, 0, dest, len(payload)) + payload


def request(seq, typ, body):
    return packet(-3, struct.pack("<IIIQ", VERSION, seq, typ, seq) + body)


def text(s, n):
    raw = s.encode()[: n - 1]
    return raw + b"\0" * (n - len(raw))


def connect(port, ip="127.0.0.1", rcvbuf=None):
    s = socket.socket()
    if rcvbuf:
        s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, rcvbuf)
    s.bind((ip, 0))
    s.settimeout(10)
    s.connect(("127.0.0.1", port))
    s.sendall(packet(-4, struct.pack("<IIQ", 0xABCDDCBA, 1, 0)))
    return s


def take(s, n):
    data = b""
    while len(data) < n:
        chunk = s.recv(n - len(data))
        if not chunk:
            return None
        data += chunk
    return data


def next_payload(s):
    head = take(s, 20)
    if head is None:
        return None
    return take(s, struct.unpack_from("<I", head, 16)[0])


def open_handle(s, path):
    s.sendall(request(1, 3, text(path, 260) + text("rb", 16)))
    reply = next_payload(s)
    return struct.unpack_from("<Q", reply, 20)[0] if reply else 0


def ended(s, wait):
    """True when the server ended the connection within wait seconds (bytes it sent are skipped)."""
    deadline = time.time() + wait
    while True:
        left = deadline - time.time()
        if select.select([s], [], [], max(left, 0))[0]:
            try:
                if not s.recv(65536):
                    return True
            except OSError:
                return True
        if left <= 0:
            return False


def silent_server(seconds):
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(4)
    print(listener.getsockname()[1], flush=True)
    deadline = time.time() + seconds
    while time.time() < deadline:
        if not select.select([listener], [], [], 0.2)[0]:
            continue
        s, _ = listener.accept()
        s.settimeout(0.2)
        buffered = b""
        while time.time() < deadline:
            try:
                chunk = s.recv(65536)
            except socket.timeout:
                continue
            except OSError:
                break
            if not chunk:
                break
            buffered += chunk
            while len(buffered) >= 20:
                length = struct.unpack_from("<I", buffered, 16)[0]
                if len(buffered) < 20 + length:
                    break
                body, buffered = buffered[20:20 + length], buffered[20 + length:]
                if len(body) < 20:
                    continue
                _ver, seq, typ, cookie = struct.unpack_from("<IIIQ", body, 0)
                head = struct.pack("<IIIQ", VERSION, seq, typ + 1, cookie)
                if typ == 3:
                    s.sendall(packet(-3, head + struct.pack("<Q", 1)))
                elif typ == 11:
                    s.sendall(packet(-3, head + struct.pack("<Q", 1000)))
                elif typ in (5, 7, 9, 21, 23):
                    s.sendall(packet(-3, head + struct.pack("<i", 1)))
                # reads (13) and digests (17) get nothing
        s.close()


def reads(handle, n):
    return b"".join(request(10 + i, 13, struct.pack("<QQI", handle, 0, HUGE)) for i in range(n))


def queue_close(port, path, n):
    s = connect(port)
    handle = open_handle(s, path)
    s.sendall(reads(handle, n))
    # Gone once the server works on them: the first reply has begun to arrive.
    s.settimeout(30)
    first = take(s, 20)
    s.close()
    print("closed", handle != 0 and first is not None, flush=True)


def never_read(port, path, n, seconds):
    s = connect(port, rcvbuf=4096)
    handle = open_handle(s, path)
    s.sendall(reads(handle, n))
    print("sent", handle != 0, flush=True)
    time.sleep(seconds)
    s.close()


def trickle(port, ip, seconds):
    s = connect(port, ip)
    s.sendall(struct.pack("<IIqI", TAG, 0, -3, 256 << 20) + b"\0" * 100)
    start = time.time()
    while time.time() - start < seconds:
        if ended(s, 1.0):
            print("dropped after %.1f" % (time.time() - start), flush=True)
            return
        try:
            s.send(b"\0")
        except OSError:
            print("dropped after %.1f" % (time.time() - start), flush=True)
            return
    print("held", flush=True)


def crowd(port, ip, count, seconds):
    start = time.time()
    peers = []
    for _ in range(count):
        try:
            peers.append(connect(port, ip))
        except OSError:
            break
    time.sleep(2)
    kept = [s for s in peers if not ended(s, 0)]
    print("kept", len(kept), flush=True)
    time.sleep(max(0.0, seconds - (time.time() - start)))
    for s in peers:
        s.close()


mode = sys.argv[1]
if mode == "silent-server":
    silent_server(float(sys.argv[2]))
elif mode == "queue-close":
    queue_close(int(sys.argv[2]), sys.argv[3], int(sys.argv[4]))
elif mode == "never-read":
    never_read(int(sys.argv[2]), sys.argv[3], int(sys.argv[4]), float(sys.argv[5]))
elif mode == "trickle":
    trickle(int(sys.argv[2]), sys.argv[3], float(sys.argv[4]))
elif mode == "crowd":
    crowd(int(sys.argv[2]), sys.argv[3], int(sys.argv[4]), float(sys.argv[5]))
else:
    sys.exit("unknown mode " + mode)
