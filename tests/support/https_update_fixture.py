#!/usr/bin/python3
"""A small HTTPS update service on 127.0.0.1 for the launcher's update-check tests.

GET /patches/tandrel.php?...&what=W answers the bytes of answers/W (missing: 404), exactly as
stored, so tests can send texts with trailing line breaks. Any other GET /NAME serves
files/NAME (a plain name only). Every request line is appended to the log, so a test can tell
which requests were made. The chosen port is written to the port file once the server listens.

--hang WHAT: requests for W = WHAT wait 60 s before answering (a stalled service).
"""

import argparse
import http.server
import os
import ssl
import time
import urllib.parse


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--cert", required=True)
    p.add_argument("--key", required=True)
    p.add_argument("--dir", required=True)
    p.add_argument("--port-file", required=True)
    p.add_argument("--hang", default="")
    a = p.parse_args()
    answers = os.path.join(a.dir, "answers")
    files = os.path.join(a.dir, "files")
    log = os.path.join(a.dir, "requests.log")

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, fmt, *args):
            pass

        def reply(self, code, body=b""):
            self.send_response(code)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def do_GET(self):
            with open(log, "a") as f:
                f.write(self.path + "\n")
            url = urllib.parse.urlsplit(self.path)
            if url.path == "/patches/tandrel.php":
                what = urllib.parse.parse_qs(url.query).get("what", [""])[0]
                if what and what == a.hang:
                    time.sleep(60)
                name = os.path.join(answers, what)
            else:
                name = os.path.join(files, os.path.basename(url.path))
            if not os.path.basename(name) or not os.path.isfile(name):
                self.reply(404)
                return
            with open(name, "rb") as f:
                self.reply(200, f.read())

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(a.cert, a.key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    tmp = a.port_file + ".tmp"
    with open(tmp, "w") as f:
        f.write(str(server.server_address[1]))
    os.rename(tmp, a.port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
