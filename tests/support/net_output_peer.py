#!/usr/bin/python3
"""A remote client of the radar network output, written from its wire formats.

raw PORT [--rcvbuf N] [--rate BYTES_PER_S] [--count N] [--out FILE]
    A plain TCP client of the data port, whose stream is the sensor's bytes back to back with no
    header. Prints "connected", reads until --count bytes or the end of the stream (optionally
    paced), then prints "done <bytes> <md5>".

packet PORT ACTION...
    A packet-framed client of the command port. Every packet is a 20-byte little-endian header
    (tag 0xABCDBBBB, match code, signed 64-bit destination, payload length) and the payload.
    It first sends the socket handshake (magic 0xABCDDCBA, version 1, its own socket value) to
    destination -4. Actions: "req:HEX" sends HEX as one packet to the server's listener (-3);
    "raw:HEX" sends HEX as it is; "sleep:SECONDS". Afterwards it prints "open" when the server
    kept the connection for another second, else "closed", then "received <bytes>".
"""
import argparse
import hashlib
import socket
import struct
import sys
import time

TAG = 0xABCDBBBB
MAGIC = 0xABCDDCBA


def packet(destination, payload):
    return struct.pack("<IIqI", TAG, 0, destination, len(payload)) + payload


def connect(port, rcvbuf=0):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    if rcvbuf:
        s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, rcvbuf)
    s.connect(("127.0.0.1", port))
    return s


def run_raw(args):
    s = connect(args.port, args.rcvbuf)
    print("connected", flush=True)
    digest = hashlib.md5()
    total = 0
    out = open(args.out, "wb") if args.out else None
    start = time.monotonic()
    chunk = 4096 if args.rate else 65536
    while args.count is None or total < args.count:
        want = chunk if args.count is None else min(chunk, args.count - total)
        data = s.recv(want)
        if not data:
            break
        digest.update(data)
        if out:
            out.write(data)
        total += len(data)
        if args.rate:
            due = start + total / args.rate
            delay = due - time.monotonic()
            if delay > 0:
                time.sleep(delay)
    if out:
        out.close()
    print("done %d %s" % (total, digest.hexdigest()), flush=True)
    s.close()


def run_packet(args):
    s = connect(args.port)
    s.sendall(packet(-4, struct.pack("<IIQ", MAGIC, 1, s.fileno())))
    print("connected", flush=True)
    for action in args.actions:
        kind, _, value = action.partition(":")
        if kind == "req":
            s.sendall(packet(-3, bytes.fromhex(value)))
        elif kind == "raw":
            s.sendall(bytes.fromhex(value))
        elif kind == "sleep":
            time.sleep(float(value))
    received = 0
    state = "open"
    s.settimeout(1.0)
    end = time.monotonic() + 1.0
    try:
        while time.monotonic() < end:
            data = s.recv(65536)
            if not data:
                state = "closed"
                break
            received += len(data)
    except socket.timeout:
        pass
    except OSError:
        state = "closed"
    print(state, flush=True)
    print("received %d" % received, flush=True)
    s.close()


def main():
    parser = argparse.ArgumentParser()
    sub = parser.add_subparsers(dest="mode", required=True)
    raw = sub.add_parser("raw")
    raw.add_argument("port", type=int)
    raw.add_argument("--rcvbuf", type=int, default=0)
    raw.add_argument("--rate", type=float, default=0)
    raw.add_argument("--count", type=int, default=None)
    raw.add_argument("--out", default=None)
    pkt = sub.add_parser("packet")
    pkt.add_argument("port", type=int)
    pkt.add_argument("actions", nargs="*")
    args = parser.parse_args()
    if args.mode == "raw":
        run_raw(args)
    else:
        run_packet(args)
    return 0


if __name__ == "__main__":
    sys.exit(main())
