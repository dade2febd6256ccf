#!/usr/bin/env python3
"""HTTP answers that ordinary servers seldom give, for the download tests.

Listens on 127.0.0.1 on a free port, prints the port on the first line of stdout and serves
until it is killed. Every answer closes the connection (HTTP/1.0).

  /bytes/N       N bytes "0123456789" repeated, with a length header
  /nolength/N    N bytes without a length header
  /short/N/M     a length header of N, then M bytes (M < N) and the end of the connection
  /slow          a length header of 1000000, then 100 bytes every 50 ms for a minute
  /error         status 404 with a body and its length
  /length/TEXT   the length header TEXT with a 10-byte body
  /echo          the request's bytes as the body, with a length header
  /status/N      status N with a 10-byte body and its length
  /redirect/N    status 302 to /redirect/N-1; /redirect/0 answers "arrived"
  /redirect-to/U status 302 to U, the rest of the path as it stands
"""
import socket
import socketserver
import sys
import time


def pattern(n):
    return (b"0123456789" * (n // 10 + 1))[:n]


class Handler(socketserver.BaseRequestHandler):
    def read_request(self):
        data = b""
        while b"\r\n\r\n" not in data:
            chunk = self.request.recv(65536)
            if not chunk:
                return data
            data += chunk
        head, _, body = data.partition(b"\r\n\r\n")
        length = 0
        for line in head.split(b"\r\n")[1:]:
            name, _, value = line.partition(b":")
            if name.strip().lower() == b"content-length":
                length = int(value.strip())
        while len(body) < length:
            chunk = self.request.recv(65536)
            if not chunk:
                break
            body += chunk
        return head + b"\r\n\r\n" + body

    def answer(self, status, headers, body):
        lines = [b"HTTP/1.0 " + status] + headers
        self.request.sendall(b"\r\n".join(lines) + b"\r\n\r\n" + body)

    def handle(self):
        request = self.read_request()
        try:
            path = request.split(b" ")[1].decode()
        except IndexError:
            return
        parts = path.strip("/").split("/")
        kind = parts[0]
        if path.startswith("/redirect-to/"):
            location = path[len("/redirect-to/"):].encode()
            self.answer(b"302 Found", [b"Location: " + location, b"Content-Length: 0"], b"")
        elif kind == "redirect":
            left = int(parts[1])
            if left == 0:
                self.answer(b"200 OK", [b"Content-Length: 7"], b"arrived")
            else:
                self.answer(b"302 Found", [b"Location: /redirect/%d" % (left - 1),
                                           b"Content-Length: 5"], b"moved")
        elif kind == "status":
            self.answer(parts[1].encode() + b" Status", [b"Content-Length: 10"], pattern(10))
        elif kind == "bytes":
            body = pattern(int(parts[1]))
            self.answer(b"200 OK", [b"Content-Length: %d" % len(body)], body)
        elif kind == "nolength":
            self.answer(b"200 OK", [], pattern(int(parts[1])))
        elif kind == "short":
            self.answer(b"200 OK", [b"Content-Length: " + parts[1].encode()], pattern(int(parts[2])))
        elif kind == "slow":
            self.answer(b"200 OK", [b"Content-Length: 1000000"], b"")
            try:
                for _ in range(1200):
                    self.request.sendall(pattern(100))
                    time.sleep(0.05)
            except OSError:
                pass
        elif kind == "error":
            body = b"<html>Not Found</html>"
            self.answer(b"404 Not Found", [b"Content-Length: %d" % len(body)], body)
        elif kind == "length":
            self.answer(b"200 OK", [b"Content-Length: " + parts[1].encode()], pattern(10))
        elif kind == "echo":
            self.answer(b"200 OK", [b"Content-Length: %d" % len(request)], request)
        else:
            self.answer(b"400 Bad Request", [b"Content-Length: 0"], b"")


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    with Server(("127.0.0.1", 0), Handler) as server:
        print(server.server_address[1], flush=True)
        server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
