#!/usr/bin/env python3
"""A static HTTP server on loopback for the updater's tests, with faults.

  update_server.py ROOT PORT_FILE LOG_FILE

Serves the files below ROOT. Paths beginning with a fault name misbehave:
  /status/CODE/...  answers CODE with an HTML error page
  /stall/...        sends the headers and a few bytes, then goes silent
A request for an absolute address ("GET http://host/path") is a proxy
request: without Proxy-Authorization it is refused with 407; with it, the
header is appended to LOG_FILE and the path is served as above.
The chosen port is written to PORT_FILE once the server listens. The server
ends when the test that started it ends, even when the test crashed.
"""
import http.server
import os
import sys
import threading
import time
import urllib.parse

ROOT, PORT_FILE, LOG_FILE = sys.argv[1:4]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_body(self, code, body, content_type="application/octet-stream", extra=()):
        self.send_response(code)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        path = self.path
        if path.startswith("http://"):
            auth = self.headers.get("Proxy-Authorization")
            if auth is None:
                self.send_body(407, b"<html><body>Proxy login needed</body></html>", "text/html",
                               [("Proxy-Authenticate", 'Basic realm="loopback"')])
                return
            with open(LOG_FILE, "a") as log:
                log.write(auth + "\n")
            path = urllib.parse.urlsplit(path).path
        parts = path.split("/")
        if len(parts) > 2 and parts[1] == "status":
            code = int(parts[2])
            self.send_body(code, b"<html><body><h1>Error %d</h1></body></html>" % code, "text/html")
            return
        if len(parts) > 1 and parts[1] == "stall":
            self.send_response(200)
            self.send_header("Content-Length", "100000")
            self.end_headers()
            self.wfile.write(b"[includes")
            self.wfile.flush()
            time.sleep(300)
            return
        file = os.path.join(ROOT, os.path.normpath(urllib.parse.unquote(path)).lstrip("/"))
        if not os.path.realpath(file).startswith(os.path.realpath(ROOT)) or not os.path.isfile(file):
            self.send_body(404, b"<html><body>Not found</body></html>", "text/html")
            return
        with open(file, "rb") as f:
            self.send_body(200, f.read())


def end_with_parent():
    parent = os.getppid()
    while os.getppid() == parent:
        time.sleep(0.5)
    os._exit(0)


threading.Thread(target=end_with_parent, daemon=True).start()
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
with open(PORT_FILE + ".tmp", "w") as f:
    f.write(str(server.server_address[1]))
os.rename(PORT_FILE + ".tmp", PORT_FILE)
server.serve_forever()
