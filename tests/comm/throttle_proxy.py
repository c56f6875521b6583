#!/usr/bin/python3
"""A slow link between one client and a server on 127.0.0.1: a proxy that moves the client's
bytes to the server at a steady rate, and the server's bytes back at once.

  throttle_proxy.py TARGET_PORT RATE [STOP_AFTER [FREE_AFTER]]

RATE is in bytes a second (0: as fast as they come); after FREE_AFTER bytes (0: never) the rest
goes as fast as it comes. After STOP_AFTER bytes (0: never) it stops reading the client, as a
link that stopped moving would, and keeps both connections open. It
prints its port first; when either end closes it closes the other and ends, and it ends by
itself after 120 s.
"""
import select
import socket
import sys
import time

CHUNK = 16384
# What the proxy's side of the client connection buffers: small, so that the client's send waits
# on the rate and not on a large receive buffer.
RECEIVE_BUFFER = 65536
LIFETIME = 120.0


def main():
    target = int(sys.argv[1])
    rate = int(sys.argv[2])
    stop_after = int(sys.argv[3]) if len(sys.argv) > 3 else 0
    free_after = int(sys.argv[4]) if len(sys.argv) > 4 else 0

    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, RECEIVE_BUFFER)
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    print(listener.getsockname()[1], flush=True)
    client, _ = listener.accept()
    listener.close()
    server = socket.create_connection(("127.0.0.1", target))

    start = time.monotonic()
    moved = 0
    while time.monotonic() - start < LIFETIME:
        allowed = CHUNK
        if stop_after and moved >= stop_after:
            allowed = 0
        elif stop_after:
            allowed = min(allowed, stop_after - moved)
        if allowed and rate and not (free_after and moved >= free_after):
            # Never ahead of the rate since the start: a late turn catches up, none runs ahead.
            allowed = min(allowed, int(rate * (time.monotonic() - start)) - moved)
        stopped = stop_after and moved >= stop_after
        readers = [server] + ([client] if allowed > 0 else [])
        # Throttled: look again soon; stopped or free to read: only when something comes.
        ready, _, _ = select.select(readers, [], [], 0.002 if allowed <= 0 and not stopped else 0.1)
        if server in ready:
            data = server.recv(CHUNK)
            if not data:
                break
            client.sendall(data)
        if client in ready:
            data = client.recv(allowed)
            if not data:
                break
            server.sendall(data)
            moved += len(data)
    for end in (client, server):
        try:
            end.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        end.close()


main()
