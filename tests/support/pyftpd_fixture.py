#!/usr/bin/python3
"""A scriptable FTP server for the tests, with switches that make it misbehave on purpose.

Serves one account on 127.0.0.1 (or the address given by --host, such as ::1). When it listens, it writes its port to --port-file (written
whole, then renamed, so a reader never sees half a number) and prints "PORT <n>".
Needs Debian's pyftpdlib, which only the system interpreter /usr/bin/python3 can import.
"""

import argparse
import os
import socket
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler, ThrottledDTPHandler
try:
    from pyftpdlib.handlers import TLS_FTPHandler
except ImportError:  # without python3-openssl: only --tls-cert needs it
    TLS_FTPHandler = None
from pyftpdlib.servers import FTPServer

MULTILINE_GREETING = (
    "220-Welcome to the test server.\r\n"
    "220-This greeting has several lines.\r\n"
    " A line without a code belongs to it too.\r\n"
    "220 Ready.\r\n"
)


class EndlessLine:
    """A producer for a reply line that starts like a greeting and never ends."""

    def __init__(self):
        self.started = False

    def more(self):
        if not self.started:
            self.started = True
            return b"220 "
        return b"x" * 65536


def parse_args(argv):
    p = argparse.ArgumentParser()
    p.add_argument("--root", required=True)
    p.add_argument("--user", default="test")
    p.add_argument("--password", default="secret")
    p.add_argument("--host", default="127.0.0.1")
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--port-file")
    p.add_argument("--refuse-pasv", action="store_true", help="PASV and EPSV get 502")
    p.add_argument("--refuse-port", action="store_true", help="PORT and EPRT get 502")
    p.add_argument("--refuse-rest", action="store_true", help="REST gets 502")
    p.add_argument("--no-greeting", action="store_true", help="accept, then say nothing")
    p.add_argument("--endless-line", action="store_true",
                   help="the greeting is a line that never ends")
    p.add_argument("--multiline-greeting", action="store_true")
    p.add_argument("--drop-after", type=int, metavar="N",
                   help="answer N commands, close the connection when the next one arrives")
    p.add_argument("--user-logs-in", action="store_true",
                   help="USER of the account answers 230, no PASS needed")
    p.add_argument("--drop-data-after", type=int, metavar="BYTES",
                   help="close every data connection after sending this many bytes")
    p.add_argument("--slow-data", type=int, metavar="BYTES_PER_SEC",
                   help="limit every data connection to this rate")
    p.add_argument("--no-entry", action="append", default=[], metavar="FOLDER",
                   help="this folder under the root can be listed but not entered")
    p.add_argument("--no-delete", action="append", default=[], metavar="FOLDER",
                   help="nothing in or below this folder under the root can be deleted")
    p.add_argument("--pasv-to-closed-port", action="store_true",
                   help="PASV names a port where nothing listens")
    p.add_argument("--hide-feature", action="append", default=[], metavar="NAME",
                   help="FEAT leaves out this feature (the command itself still works)")
    p.add_argument("--permit-foreign-addresses", action="store_true",
                   help="PORT may name another host than the client's (server to server copies)")
    p.add_argument("--tls-cert", metavar="PEM",
                   help="offer AUTH TLS with this certificate and require it for everything")
    p.add_argument("--tls-key", metavar="PEM")
    p.add_argument("--refuse", action="append", default=[], metavar="COMMAND",
                   help="this command gets 500, as from a server that does not know it")
    return p.parse_args(argv)


def make_handler(opts):
    base = FTPHandler
    if opts.tls_cert:
        if TLS_FTPHandler is None:
            sys.exit("--tls-cert needs python3-openssl")
        base = TLS_FTPHandler

    class Handler(base):
        def on_connect(self):
            self.commands_seen = 0

        def handle(self):
            if opts.no_greeting:
                self.on_connect()
            elif opts.endless_line:
                self.on_connect()
                self.push_with_producer(EndlessLine())
            elif opts.multiline_greeting:
                self.on_connect()
                self.push(MULTILINE_GREETING)
            else:
                super().handle()

        def pre_process_command(self, line, cmd, arg):
            self.commands_seen += 1
            if opts.drop_after is not None and self.commands_seen > opts.drop_after:
                self.close()
                return
            refused = ((opts.refuse_pasv and cmd in ("PASV", "EPSV"))
                       or (opts.refuse_port and cmd in ("PORT", "EPRT"))
                       or (opts.refuse_rest and cmd == "REST"))
            if refused:
                self.respond("502 %s refused by the test server." % cmd)
                return
            if cmd in opts.refuse:
                self.respond("500 Command \"%s\" not understood." % cmd)
                return
            # After a PASV to nowhere, the transfer fails the way it does behind a bad NAT.
            if getattr(self, "pasv_unreachable", False) and cmd in ("LIST", "NLST", "MLSD",
                                                                    "RETR", "STOR", "APPE"):
                self.pasv_unreachable = False
                self.respond("425 Can't open data connection.")
                return
            if cmd in ("PORT", "EPRT"):
                self.pasv_unreachable = False
            super().pre_process_command(line, cmd, arg)

        def ftp_PASV(self, line):
            if not opts.pasv_to_closed_port:
                return super().ftp_PASV(line)
            # A port that was free a moment ago: connecting to it is refused.
            probe = socket.socket()
            probe.bind(("127.0.0.1", 0))
            port = probe.getsockname()[1]
            probe.close()
            self.pasv_unreachable = True
            self.respond("227 Entering passive mode (127,0,0,1,%d,%d)." % (port // 256, port % 256))

        def push(self, data):
            # FEAT is the only reply with indented feature lines; dropping a line drops it.
            if opts.hide_feature and data.startswith(" "):
                hidden = tuple(" " + name.upper() for name in opts.hide_feature)
                data = "".join(l + "\r\n" for l in data.split("\r\n")
                               if l and not l.upper().startswith(hidden))
            super().push(data)

        def ftp_USER(self, line):
            if opts.user_logs_in and not self.authenticated and line == opts.user:
                self.username = line
                self.handle_auth_success(self.authorizer.get_home_dir(line), "",
                                         "Logged in without a password.")
                return
            super().ftp_USER(line)

    if opts.drop_data_after is not None:
        class DropData(DTPHandler):
            def send(self, data):
                left = opts.drop_data_after - self.tot_bytes_sent
                if left <= 0:
                    self.close()
                    return 0
                return super().send(data[:left])
        Handler.dtp_handler = DropData
        Handler.use_sendfile = False  # sendfile() would bypass the byte count

    if opts.slow_data:
        class SlowData(ThrottledDTPHandler):
            read_limit = opts.slow_data
            write_limit = opts.slow_data
        Handler.dtp_handler = SlowData

    authorizer = DummyAuthorizer()
    authorizer.add_user(opts.user, opts.password, opts.root, perm="elradfmwMT")
    for folder in opts.no_entry:
        os.makedirs(os.path.join(opts.root, folder), exist_ok=True)
        authorizer.override_perm(opts.user, os.path.join(opts.root, folder), "lradfmwMT")
    for folder in opts.no_delete:
        os.makedirs(os.path.join(opts.root, folder), exist_ok=True)
        authorizer.override_perm(opts.user, os.path.join(opts.root, folder), "elrafmwMT",
                                 recursive=True)
    Handler.authorizer = authorizer
    if opts.tls_cert:
        Handler.certfile = opts.tls_cert
        Handler.keyfile = opts.tls_key
        Handler.tls_control_required = True
        Handler.tls_data_required = True
    Handler.banner = "Test server ready."
    Handler.permit_foreign_addresses = opts.permit_foreign_addresses
    Handler.auth_failed_timeout = 0.1  # keep failed-login tests quick
    return Handler


def main(argv):
    opts = parse_args(argv)
    server = FTPServer((opts.host, opts.port), make_handler(opts))
    port = server.socket.getsockname()[1]
    if opts.port_file:
        tmp = opts.port_file + ".tmp"
        with open(tmp, "w") as f:
            f.write("%d\n" % port)
        os.rename(tmp, opts.port_file)
    print("PORT %d" % port, flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main(sys.argv[1:])
