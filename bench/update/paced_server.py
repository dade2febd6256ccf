#!/usr/bin/env python3
"""Serves one file on 127.0.0.1 at the pace of a slower link: paced_server.py FILE BYTES_PER_SECOND.

Every request gets FILE, with its length header, written in blocks of 16 KiB on a fixed schedule
from the first byte on: block n leaves no sooner than n * 16 KiB / BYTES_PER_SECOND, and a block
this server sent late (a busy machine) is followed at once by those due meanwhile, so the body
takes its length / BYTES_PER_SECOND whoever fetches it. Prints the port, then serves until it is
stopped.
"""

import http.server
import sys
import time

BLOCK = 16384


def main():
    path, rate = sys.argv[1], float(sys.argv[2])
    with open(path, "rb") as source:
        body = source.read()

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.0"

        def do_GET(self):
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            start = time.monotonic()
            sent = 0
            while sent < len(body):
                due = start + sent / rate
                now = time.monotonic()
                if due > now:
                    time.sleep(due - now)
                self.wfile.write(body[sent:sent + BLOCK])
                sent += BLOCK

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
