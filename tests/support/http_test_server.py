#!/usr/bin/python3
"""A small HTTP/1.1 server for the HTTP client tests, on 127.0.0.1 only.

Usage: http_test_server.py LOGFILE [CERT KEY]. Prints its port, then serves until killed.
Every request is appended to LOGFILE as one JSON line.

Resources (the body of /file/<n> is n bytes, byte i = (i * 7 + i // 251) & 0xFF):
  /file/<n>                 HEAD, GET (Range -> 206), POST (echo)
  /norange/<n>              answers every range with the whole body and 200
  /nolength/<n>             no Content-Length: the body ends with the connection
  /chunked/<n>              chunked transfer encoding
  /stall/<n>?after=A&secs=S A bytes, then S seconds of silence, then the rest
  /trickle/<n>?chunk=C&ms=M C bytes every M milliseconds
  /failfirst/<n>?status=S&times=K  the first K GETs of that target (default 1) answer S
                            (default 503) with a short error page, later ones as /file/<n>
  /fail/<n>?status=S        every GET answers S (default 500) with a short error page
                            (HEAD of both answers as /file/<n>: the resource looks fine)
  /partial/<n>?from=F[&star=1]  every GET answers 206 with bytes [F, n) and the Content-Range
                            "bytes F-<n-1>/<n>" (with star=1 "bytes */<n>"), whatever range it
                            asked or none; HEAD as /file/<n>
  /headsays/<n>?head=H[&chunked=1]  HEAD announces H bytes; GET as /file/<n> (or /chunked/<n>)
  /text/<text>              the text itself as the body
  /missing                  404
Requests whose target is an absolute URL are served the same way and logged as proxied.
"""
import json
import socket
import ssl
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

LOG_PATH = sys.argv[1]
log_lock = threading.Lock()
failed_gets = {}  # target -> GETs answered so far, under log_lock
PATTERN = bytes(((i * 7 + i // 251) & 0xFF) for i in range(251 * 256))
BULK = 1 << 20
# The pattern repeated past BULK bytes: any BULK-sized piece is a slice of it, sent without a copy.
BULK_VIEW = memoryview(PATTERN * (BULK // len(PATTERN) + 2))


def body_bytes(start, end):
    """Bytes [start, end) of the pattern."""
    out = bytearray()
    period = len(PATTERN)
    pos = start
    while pos < end:
        offset = pos % period
        take = min(end - pos, period - offset)
        out += PATTERN[offset:offset + take]
        pos += take
    return bytes(out)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def record(self, body=b""):
        entry = {
            "method": self.command,
            "target": self.path,
            "proxied": self.path.startswith("http://") or self.path.startswith("https://"),
            "range": self.headers.get("Range"),
            "authorization": self.headers.get("Authorization"),
            "proxy_authorization": self.headers.get("Proxy-Authorization"),
            "user_agent": self.headers.get("User-Agent"),
            "expect": self.headers.get("Expect"),
            "body": body.decode("latin-1"),
        }
        with log_lock:
            with open(LOG_PATH, "a") as f:
                f.write(json.dumps(entry) + "\n")

    def route(self):
        target = self.path
        if target.startswith("http://") or target.startswith("https://"):
            target = urllib.parse.urlsplit(target)._replace(scheme="", netloc="").geturl()
        parts = urllib.parse.urlsplit(target)
        query = dict(urllib.parse.parse_qsl(parts.query))
        pieces = parts.path.strip("/").split("/", 1)
        return pieces[0], (pieces[1] if len(pieces) > 1 else ""), query

    def parse_range(self, size):
        value = self.headers.get("Range")
        if not value or not value.startswith("bytes="):
            return None
        first, _, last = value[6:].partition("-")
        start = int(first)
        end = int(last) + 1 if last else size
        return start, min(end, size)

    def send_body(self, kind, size, query, head):
        rng = self.parse_range(size) if kind not in ("norange", "nolength", "chunked") else None
        start, end = (0, size) if rng is None else rng
        if rng is not None and start >= size:
            self.send_response(416)
            self.send_header("Content-Range", "bytes */%d" % size)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        self.send_response(206 if rng is not None else 200)
        if rng is not None:
            self.send_header("Content-Range", "bytes %d-%d/%d" % (start, end - 1, size))
        if kind == "chunked":
            self.send_header("Transfer-Encoding", "chunked")
        elif kind == "nolength":
            self.send_header("Connection", "close")
            self.close_connection = True
        else:
            self.send_header("Content-Length", str(end - start))
        self.end_headers()
        if head:
            return
        if kind == "chunked":
            for pos in range(start, end, 65536):
                piece = body_bytes(pos, min(end, pos + 65536))
                self.wfile.write(b"%x\r\n" % len(piece) + piece + b"\r\n")
            self.wfile.write(b"0\r\n\r\n")
            return
        if kind == "stall":
            after = min(int(query.get("after", "0")), end - start)
            self.wfile.write(body_bytes(start, start + after))
            self.wfile.flush()
            deadline = time.time() + float(query.get("secs", "60"))
            # Silence until the time is up or the client gave up.
            self.connection.settimeout(0.05)
            while time.time() < deadline:
                try:
                    if self.connection.recv(1, socket.MSG_PEEK) == b"":
                        return
                except (socket.timeout, BlockingIOError, ssl.SSLWantReadError):
                    pass
                except OSError:
                    return
            self.connection.settimeout(None)
            start += after
        if kind == "trickle":
            chunk = int(query.get("chunk", "1000"))
            pause = int(query.get("ms", "10")) / 1000.0
            for pos in range(start, end, chunk):
                self.wfile.write(body_bytes(pos, min(end, pos + chunk)))
                self.wfile.flush()
                time.sleep(pause)
            return
        for pos in range(start, end, BULK):
            offset = pos % len(PATTERN)
            self.wfile.write(BULK_VIEW[offset:offset + min(end - pos, BULK)])

    def send_partial(self, size, query, head):
        if head:
            self.send_body("file", size, query, head)
            return
        start = int(query.get("from", "0"))
        self.send_response(206)
        if query.get("star") == "1":
            self.send_header("Content-Range", "bytes */%d" % size)
        else:
            self.send_header("Content-Range", "bytes %d-%d/%d" % (start, size - 1, size))
        self.send_header("Content-Length", str(size - start))
        self.end_headers()
        self.wfile.write(body_bytes(start, size))

    def send_headsays(self, size, query, head):
        if head:
            self.send_response(200)
            self.send_header("Content-Length", query.get("head", "0"))
            self.end_headers()
            return
        self.send_body("chunked" if query.get("chunked") == "1" else "file", size, query, head)

    def send_failing(self, kind, size, query, head):
        status = int(query.get("status", "503" if kind == "failfirst" else "500"))
        if not head:
            with log_lock:
                count = failed_gets.get(self.path, 0)
                failed_gets[self.path] = count + 1
            if kind == "fail" or count < int(query.get("times", "1")):
                page = b"<html><body><h1>%d</h1>try again later</body></html>" % status
                self.send_response(status)
                self.send_header("Content-Type", "text/html")
                self.send_header("Content-Length", str(len(page)))
                self.end_headers()
                self.wfile.write(page)
                return
        self.send_body("file", size, query, head)

    def serve(self, head=False, body=b""):
        self.record(body)
        kind, arg, query = self.route()
        try:
            if kind == "text":
                data = urllib.parse.unquote(arg).encode()
                self.send_response(200)
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                if not head:
                    self.wfile.write(data)
            elif kind == "partial":
                self.send_partial(int(arg), query, head)
            elif kind == "headsays":
                self.send_headsays(int(arg), query, head)
            elif kind in ("failfirst", "fail"):
                self.send_failing(kind, int(arg), query, head)
            elif kind in ("file", "norange", "nolength", "chunked", "stall", "trickle"):
                self.send_body(kind, int(arg), query, head)
            else:
                self.send_response(404)
                self.send_header("Content-Length", "9")
                self.end_headers()
                if not head:
                    self.wfile.write(b"not found")
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            self.close_connection = True

    def do_HEAD(self):
        self.serve(head=True)

    def do_GET(self):
        self.serve()

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length) if length > 0 else b""
        self.record(body)
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True


server = Server(("127.0.0.1", 0), Handler)
if len(sys.argv) > 3:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[2], sys.argv[3])
    server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
