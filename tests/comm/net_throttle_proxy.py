#!/usr/bin/python3
"""A TCP proxy on 127.0.0.1 that passes each direction at a steady rate, as a slow link would:
it reads at most RATE/10 bytes from a side every 100 ms (never more to catch up), and that side's
socket has a small receive buffer, so the sender's own send waits once its buffers are full.

  net_throttle_proxy.py TARGET_PORT UP_RATE DOWN_RATE SECONDS held|free

UP_RATE limits what clients send to the target, DOWN_RATE what the target sends back, in bytes
per second (0: as fast as it comes). Prints its port first, then "down N" once N (1 MiB) bytes
went to a client; "held" then stops passing the target's bytes until a line comes on standard
input. Serves connections until SECONDS pass.
"""
import select
import socket
import sys
import threading
import time

TICK = 0.1
SMALL = 4096
MARK = 1 << 20


def forward(src, dst, rate, report, held):
    """Passes src to dst at rate bytes a second (0: unthrottled) until src ends."""
    per_tick = int(rate * TICK) if rate > 0 else 1 << 16
    total = 0
    marked = False
    next_tick = time.monotonic()
    try:
        while True:
            left = per_tick
            while left > 0:
                if not select.select([src], [], [], TICK)[0]:
                    break
                chunk = src.recv(min(left, 1 << 16))
                if not chunk:
                    dst.shutdown(socket.SHUT_WR)
                    return
                dst.sendall(chunk)
                left -= len(chunk)
                total += len(chunk)
                if report and not marked and total >= MARK:
                    print("down", MARK, flush=True)
                    marked = True
                    if held:
                        sys.stdin.readline()
            if rate > 0:
                next_tick += TICK
                # A proxy that fell behind does not burst to catch up: the rate stays a ceiling.
                next_tick = max(next_tick, time.monotonic())
                time.sleep(max(0.0, next_tick - time.monotonic()))
    except OSError:
        pass
    finally:
        for s in (src, dst):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


def serve(target_port, up_rate, down_rate, seconds, held):
    listener = socket.socket()
    if up_rate > 0:
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, SMALL)
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    print(listener.getsockname()[1], flush=True)
    deadline = time.time() + seconds
    while time.time() < deadline:
        if not select.select([listener], [], [], 0.2)[0]:
            continue
        client, _ = listener.accept()
        upstream = socket.socket()
        if down_rate > 0:
            upstream.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, SMALL)
        upstream.connect(("127.0.0.1", target_port))
        for args in ((client, upstream, up_rate, False, False), (upstream, client, down_rate, True, held)):
            threading.Thread(target=forward, args=args, daemon=True).start()


serve(int(sys.argv[1]), float(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4]), sys.argv[5] == "held")
