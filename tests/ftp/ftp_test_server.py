#!/usr/bin/env python3
"""A throw-away FTP server for the tests: loopback only, one user.

Usage: ftp_test_server.py ROOT USER PASSWORD [UPLOAD_BYTES_PER_SECOND] [OPTION...]
Binds 127.0.0.1 on a free port, prints "PORT <n>" on one line once it
listens, and serves until its standard input closes or it is killed. With
a rate, uploads are read no faster than that (a slow link).

Options, each as a server would behave:
  --perm=LETTERS    the user's rights (pyftpdlib's letters; default elradfmwMT)
  --disk-left=N     an upload fails with "426 No space left on device" once
                    it has written N bytes (a disk that fills up), the part
                    written staying on the disk as a real server leaves it
  --refuse-stor     every upload is refused at once with 552 (over quota)
  --download-rate=N downloads are sent no faster than N bytes a second
  --read-fails-after=N  a download fails with 426 once N bytes are sent (a
                    disk error on the server)
"""
import errno
import os
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer


class LimitedFile:
    """A file object that takes only so many bytes, then says the disk is full."""

    def __init__(self, inner, left):
        self._inner = inner
        self._left = left

    def write(self, data):
        if len(data) > self._left:
            self._inner.write(data[: self._left])
            self._left = 0
            raise OSError(errno.ENOSPC, os.strerror(errno.ENOSPC))
        self._left -= len(data)
        return self._inner.write(data)

    def __getattr__(self, name):
        return getattr(self._inner, name)


class FailingProducer:
    """Hands out a file's data until so many bytes, then fails as a bad disk does."""

    def __init__(self, inner, left):
        self._inner = inner
        self._left = left

    def more(self):
        if self._left <= 0:
            raise OSError(errno.EIO, os.strerror(errno.EIO))
        data = self._inner.more()
        data = data[: self._left]
        self._left -= len(data)
        return data


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    options = dict(
        (a[2:].split("=", 1) + [""])[:2] for a in sys.argv[1:] if a.startswith("--"))
    if len(args) not in (3, 4):
        sys.stderr.write(__doc__)
        return 2
    root, user, password = args[:3]
    rate = int(args[3]) if len(args) == 4 else 0
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm=options.get("perm") or "elradfmwMT")

    download_rate = int(options.get("download-rate") or 0)
    base = ThrottledDTPHandler if rate > 0 or download_rate > 0 else DTPHandler
    disk_left = int(options["disk-left"]) if "disk-left" in options else None

    class Dtp(base):
        def enable_receiving(self, type, cmd):
            if disk_left is not None and self.file_obj is not None:
                self.file_obj = LimitedFile(self.file_obj, disk_left)
            return super().enable_receiving(type, cmd)

    if rate > 0:
        Dtp.read_limit = rate
    if download_rate > 0:
        Dtp.write_limit = download_rate
    read_fails_after = int(options["read-fails-after"]) if "read-fails-after" in options else None

    class Handler(FTPHandler):
        def ftp_STOR(self, file, mode="w"):
            if "refuse-stor" in options:
                self.respond("552 Requested file action aborted: exceeded storage allocation.")
                return None
            return super().ftp_STOR(file, mode)

        def push_dtp_data(self, data, isproducer=False, file=None, cmd=None):
            if isproducer and read_fails_after is not None:
                data = FailingProducer(data, read_fails_after)
            return super().push_dtp_data(data, isproducer, file, cmd)

    handler = Handler
    handler.authorizer = authorizer
    handler.passive_ports = None
    handler.permit_foreign_addresses = False
    handler.dtp_handler = Dtp
    # Downloads go through the producer, never the kernel's sendfile.
    handler.use_sendfile = False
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
