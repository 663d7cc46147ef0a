#!/usr/bin/env python3
"""A stand-in RFC 3161 time-stamp authority on 127.0.0.1 for the signing test.

   tsaserver.py CONFIG  (run in the folder that CONFIG's relative paths name)

Prints its port on the first line, then answers each POSTed time-stamp query with the reply
that `openssl ts -reply -config CONFIG` makes. It stops by itself after 50 requests or
120 seconds, whichever comes first.
"""
import http.server
import os
import subprocess
import sys
import tempfile
import time

CONFIG = sys.argv[1]
MAX_REQUESTS = 50
LIFETIME = 120.0


class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        query = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        with tempfile.TemporaryDirectory() as folder:
            queryfile = os.path.join(folder, "query.tsq")
            replyfile = os.path.join(folder, "reply.tsr")
            with open(queryfile, "wb") as f:
                f.write(query)
            made = subprocess.run(["openssl", "ts", "-reply", "-config", CONFIG, "-queryfile",
                                   queryfile, "-out", replyfile], capture_output=True).returncode == 0
            reply = open(replyfile, "rb").read() if made else b""
        self.send_response(200 if made else 500)
        self.send_header("Content-Type", "application/timestamp-reply")
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
server.timeout = 1.0
print(server.server_address[1], flush=True)
deadline = time.monotonic() + LIFETIME
requests = 0
while requests < MAX_REQUESTS and time.monotonic() < deadline:
    before = time.monotonic()
    server.handle_request()
    if time.monotonic() - before < server.timeout:
        requests += 1
server.server_close()
