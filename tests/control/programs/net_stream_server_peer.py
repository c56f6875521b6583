#!/usr/bin/python3
# An outside stream server for the network client device, written from the packet framing and
# the request bodies alone. Every message on both connections is a packet: a 20-byte little-endian
# header (tag 0xABCDBBBB, match code, int64 destination, uint32 payload length), then the payload.
# A client introduces itself with a 16-byte handshake to destination -4 (magic 0xABCDDCBA, version
# 1, its own socket value); requests go to -3 and begin with {uint32 sequence, uint32 type,
# uint32 body length}:
#   16 read:  u8 bit type, u32 chip flag, u16 chip, u32 4n, n u32 addresses, u32 0
#   18 / 20 write: the same, then u32 4n and n u32 values
# A read is answered with n values (address * 3 + chip), a write with the int32 1; the reply
# header carries the request's sequence and type. Every check of the client's bytes that fails
# goes to the log as "ERROR ..." and makes the exit code 3; every register item goes to the log as
# "<type> <chip> <address> <value>".
# Arguments: stream file, log file, data port, command port (0: any), first byte of the stream,
# seconds over which to send it. It prints "<data> <cmd>" and ends after 60 s or when killed.
import errno
import select
import socket
import struct
import sys
import time

TAG = 0xABCDBBBB
HEADER = struct.Struct("<IIqI")
HANDSHAKE_MAGIC = 0xABCDDCBA

stream_path, log_path = sys.argv[1], sys.argv[2]
data_port, cmd_port, first = int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
seconds = float(sys.argv[6])
with open(stream_path, "rb") as f:
    stream = f.read()[first:]
log = open(log_path, "a", buffering=1)
errors = 0


def error(text):
    global errors
    errors += 1
    log.write("ERROR " + text + "\n")


def listener(port):
    # A restart takes the ports of the first run again: a connection of another process may hold
    # one for a moment meanwhile, so a taken port is tried again for a while.
    deadline = time.time() + 10
    while True:
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            s.bind(("127.0.0.1", port))
            break
        except OSError as e:
            s.close()
            if e.errno != errno.EADDRINUSE or time.time() > deadline:
                raise
            time.sleep(0.1)
    s.listen(4)
    return s


class Connection:
    def __init__(self, sock, role):
        self.sock = sock
        self.role = role
        self.pending = b""
        self.client_id = None
        self.sent = 0

    def packets(self, chunk):
        self.pending += chunk
        while len(self.pending) >= HEADER.size:
            tag, code, destination, length = HEADER.unpack_from(self.pending)
            if tag != TAG or length == 0:
                error("%s: bad header tag=%08x length=%d" % (self.role, tag, length))
                self.pending = b""
                return
            if len(self.pending) < HEADER.size + length:
                return
            payload = self.pending[HEADER.size : HEADER.size + length]
            self.pending = self.pending[HEADER.size + length :]
            if code != 0:
                error("%s: match code %d" % (self.role, code))
            yield destination, payload

    def send_packet(self, payload):
        destination = self.client_id if self.client_id is not None else -3
        self.sock.sendall(HEADER.pack(TAG, 0, destination, len(payload)) + payload)


def handshake(conn, destination, payload):
    if destination != -4 or len(payload) != 16:
        error("%s: first packet is no handshake (destination %d, %d bytes)" % (conn.role, destination, len(payload)))
        return
    magic, version, own = struct.unpack("<IIq", payload)
    if magic != HANDSHAKE_MAGIC or version != 1:
        error("%s: handshake magic %08x version %d" % (conn.role, magic, version))
    conn.client_id = own


def request(conn, destination, payload):
    if destination != -3:
        error("request to destination %d" % destination)
        return
    if len(payload) < 12:
        error("request of %d bytes" % len(payload))
        return
    sequence, kind, length = struct.unpack_from("<III", payload)
    body = payload[12:]
    if length != len(body) or len(body) < 15:
        error("body length field %d, body %d bytes" % (length, len(body)))
        return
    bit_type, has_chip, chip, address_bytes = struct.unpack_from("<BIHI", body)
    n = address_bytes // 4
    addresses = struct.unpack_from("<%dI" % n, body, 11)
    (value_bytes,) = struct.unpack_from("<I", body, 11 + address_bytes)
    values = struct.unpack_from("<%dI" % (value_bytes // 4), body, 15 + address_bytes)
    if kind == 16:
        if value_bytes != 0 or len(body) != 15 + 4 * n:
            error("read body of %d bytes for %d items" % (len(body), n))
            return
        for a in addresses:
            log.write("16 %d %d 0\n" % (chip, a))
        reply = struct.pack("<III", sequence, kind, 4 * n) + struct.pack(
            "<%dI" % n, *[(a * 3 + chip) & 0xFFFFFFFF for a in addresses]
        )
    elif kind in (18, 20):
        if value_bytes != address_bytes or len(body) != 15 + 8 * n:
            error("write body of %d bytes for %d items" % (len(body), n))
            return
        for a, v in zip(addresses, values):
            log.write("%d %d %d %d\n" % (kind, chip, a, v))
        reply = struct.pack("<IIIi", sequence, kind, 4, 1)
    else:
        error("request type %d" % kind)
        return
    conn.send_packet(reply)


data_listener = listener(data_port)
cmd_listener = listener(cmd_port)
print(data_listener.getsockname()[1], cmd_listener.getsockname()[1], flush=True)

connections = []
chunk_size = 4096
pause = seconds * chunk_size / max(len(stream), 1)
next_send = time.monotonic()
deadline = time.monotonic() + 60
while time.monotonic() < deadline:
    readable, _, _ = select.select([data_listener, cmd_listener] + [c.sock for c in connections], [], [], 0.01)
    for lst, role in ((data_listener, "data"), (cmd_listener, "cmd")):
        if lst in readable:
            sock, _ = lst.accept()
            connections.append(Connection(sock, role))
    for conn in list(connections):
        if conn.sock not in readable:
            continue
        try:
            chunk = conn.sock.recv(65536)
        except OSError:
            chunk = b""
        if not chunk:
            conn.sock.close()
            connections.remove(conn)
            continue
        for destination, payload in conn.packets(chunk):
            if conn.client_id is None:
                handshake(conn, destination, payload)
            elif conn.role == "cmd":
                request(conn, destination, payload)
            else:
                error("data client sent a packet to %d" % destination)
    now = time.monotonic()
    if now >= next_send:
        next_send = now + pause
        for conn in connections:
            if conn.role == "data" and conn.client_id is not None and conn.sent < len(stream):
                piece = stream[conn.sent : conn.sent + chunk_size]
                try:
                    conn.send_packet(piece)
                    conn.sent += len(piece)
                except OSError:
                    pass
log.write("END errors=%d\n" % errors)
sys.exit(3 if errors else 0)
