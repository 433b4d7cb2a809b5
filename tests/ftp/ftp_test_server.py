#!/usr/bin/env python3
"""A throw-away FTP server for the tests: loopback only, one user.

Usage: ftp_test_server.py ROOT USER PASSWORD [UPLOAD_BYTES_PER_SECOND]
Binds 127.0.0.1 on a free port, prints "PORT <n>" on one line once it
listens, and serves until its standard input closes or it is killed. With
a rate, uploads are read no faster than that (a slow link).
"""
import os
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer


def main():
    if len(sys.argv) not in (4, 5):
        sys.stderr.write("usage: ftp_test_server.py ROOT USER PASSWORD [UPLOAD_BYTES_PER_SECOND]\n")
        return 2
    root, user, password = sys.argv[1:4]
    rate = int(sys.argv[4]) if len(sys.argv) == 5 else 0
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elradfmwMT")
    handler = FTPHandler
    handler.authorizer = authorizer
    handler.passive_ports = None
    handler.permit_foreign_addresses = False
    if rate > 0:
        dtp = ThrottledDTPHandler
        dtp.read_limit = rate
        handler.dtp_handler = dtp
    server = FTPServer(("127.0.0.1", 0), handler)
    port = server.socket.getsockname()[1]
    sys.stdout.write("PORT %d\n" % port)
    sys.stdout.flush()

    def watch_stdin():
        sys.stdin.read()
        os._exit(0)

    threading.Thread(target=watch_stdin, daemon=True).start()
    server.serve_forever(handle_exit=False)
    return 0


if __name__ == "__main__":
    sys.exit(main())
