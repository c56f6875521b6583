#!/usr/bin/python3
"""A TCP proxy on 127.0.0.1 in front of a target port, as a slow or stopped link would be.

  net_throttle_proxy.py TARGET_PORT [--up RATE] [--down RATE] [--free-after N] [--stop-after N]
                        [--hold-down N] [--buffer BYTES] [--seconds S]

--up limits what a client sends to the target, --down what the target sends back, in bytes a
second (0, the default: as fast as it comes). A rate is a ceiling from the connection's start:
after t seconds at most RATE * t bytes went, and a side that fell behind never bursts more than
a tenth of a second's worth to catch up.
--free-after N: after N bytes of a client's, the rest goes up as fast as it comes.
--stop-after N: after N bytes of a client's, nothing more is read from it (a link that stopped
moving); both connections stay open.
--hold-down N: once N bytes of the target's went to a client, prints "down N" and passes nothing
more down until a line comes on standard input.
--buffer BYTES: the receive buffer of each side whose reading is limited by the options above
(4096 unless set), so that the sender's own send waits on the proxy rather than on a large buffer.
--seconds S: accepts connections for S seconds (120 unless set), then ends.

Prints its port first. When either end of a connection closes, it closes the other.
"""
import argparse
import select
import socket
import sys
import threading
import time

TICK = 0.1
CHUNK = 1 << 16
# The least a throttled side reads at once (or a tick's worth, when smaller).
LEAST = 4096


class Pace:
    """Allowance at rate bytes a second, starting empty and holding at most a tick's worth."""

    def __init__(self, rate):
        self.rate = rate
        self.most = max(1, int(rate * TICK))
        self.tokens = 0.0
        self.last = time.monotonic()

    def take(self):
        """Waits until a piece may go; returns how many bytes."""
        least = min(self.most, LEAST)
        while True:
            now = time.monotonic()
            self.tokens = min(float(self.most), self.tokens + (now - self.last) * self.rate)
            self.last = now
            if self.tokens >= least:
                return int(self.tokens)
            time.sleep((least - self.tokens) / self.rate)

    def spend(self, count):
        self.tokens -= count


class Direction:
    def __init__(self, rate, free_after=0, stop_after=0, hold_after=0):
        self.rate = rate
        self.free_after = free_after
        self.stop_after = stop_after
        self.hold_after = hold_after

    def limited(self):
        return self.rate > 0 or self.stop_after > 0 or self.hold_after > 0


def close_both(ends):
    for end in ends:
        try:
            end.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


def forward(src, dst, way, done):
    """Passes src to dst as way says until either end closes."""
    pace = Pace(way.rate) if way.rate > 0 else None
    moved = 0
    try:
        while not done.is_set():
            if way.stop_after and moved >= way.stop_after:
                done.wait()
                return
            allowed = CHUNK
            if way.stop_after:
                allowed = min(allowed, way.stop_after - moved)
            throttled = pace and not (way.free_after and moved >= way.free_after)
            if throttled:
                allowed = min(allowed, pace.take())
            if not select.select([src], [], [], TICK)[0]:
                continue
            chunk = src.recv(allowed)
            if not chunk:
                return
            dst.sendall(chunk)
            if throttled:
                pace.spend(len(chunk))
            before = moved
            moved += len(chunk)
            if way.hold_after and before < way.hold_after <= moved:
                print("down", way.hold_after, flush=True)
                sys.stdin.readline()
    except OSError:
        pass
    finally:
        done.set()
        close_both((src, dst))


def small_buffer(end, way, size):
    if way.limited():
        end.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, size)


def serve(options):
    up = Direction(options.up, options.free_after, options.stop_after)
    down = Direction(options.down, hold_after=options.hold_down)
    listener = socket.socket()
    # Accepted connections take the listener's receive buffer.
    small_buffer(listener, up, options.buffer)
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    print(listener.getsockname()[1], flush=True)
    deadline = time.monotonic() + options.seconds
    while time.monotonic() < deadline:
        if not select.select([listener], [], [], 0.2)[0]:
            continue
        client, _ = listener.accept()
        target = socket.socket()
        small_buffer(target, down, options.buffer)
        target.connect(("127.0.0.1", options.target))
        done = threading.Event()
        for args in ((client, target, up, done), (target, client, down, done)):
            threading.Thread(target=forward, args=args, daemon=True).start()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("target", type=int)
    parser.add_argument("--up", type=float, default=0)
    parser.add_argument("--down", type=float, default=0)
    parser.add_argument("--free-after", type=int, default=0)
    parser.add_argument("--stop-after", type=int, default=0)
    parser.add_argument("--hold-down", type=int, default=0)
    parser.add_argument("--buffer", type=int, default=4096)
    parser.add_argument("--seconds", type=float, default=120)
    serve(parser.parse_args())


main()
