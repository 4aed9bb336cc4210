#!/usr/bin/python3
"""An SSH server with SFTP that misbehaves on purpose, one way per process (--behaviour).

Serves one account (password only) on 127.0.0.1 with the host key in --host-key, made there
when the file does not exist yet. Listens on --port, or on a port of its own choosing that it
writes to --port-file (whole, then renamed, so a reader never sees half a number). Files are
served from --root, except where the behaviour says otherwise.

Behaviours:
  files          an ordinary server
  hostile-names  the root lists names that are paths, dots, NUL bytes and very long, beside
                 the real files
  many           the root lists 100,000 files
  endless        reading the root's entries never reaches the end
  drop-channel   the SFTP channel closes once 256 KiB were read or written
  drop-session   the whole connection closes once 256 KiB were read or written
  stall-login    a password is never answered
  stall-start    the first question after the SFTP channel opened (the home folder) is never
                 answered
  stall-list     a folder's entries are never sent
  stall-read     reads are never answered once 256 KiB were sent
  stall-write    writes are never answered once 256 KiB were taken

Needs Debian's python3-asyncssh, which only the system interpreter /usr/bin/python3 imports.
"""

import argparse
import asyncio
import os
import sys
import warnings

warnings.simplefilter("ignore")  # the ciphers asyncssh still knows of are deprecated

import asyncssh  # noqa: E402
from asyncssh import sftp as sftp_module  # noqa: E402

MIDWAY = 256 * 1024


def parse_args(argv):
    p = argparse.ArgumentParser()
    p.add_argument("--root", required=True)
    p.add_argument("--user", required=True)
    p.add_argument("--password", required=True)
    p.add_argument("--host-key", required=True)
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--port-file")
    p.add_argument("--behaviour", default="files")
    return p.parse_args(argv)


async def forever():
    await asyncio.get_running_loop().create_future()


def entry(name, size=5, folder=False):
    attrs = asyncssh.SFTPAttrs(
        type=asyncssh.FILEXFER_TYPE_DIRECTORY if folder else asyncssh.FILEXFER_TYPE_REGULAR,
        size=size, permissions=0o40755 if folder else 0o100644, mtime=1700000000,
        atime=1700000000, uid=0, gid=0)
    return asyncssh.SFTPName(name, b"-rw-r--r-- 1 0 0 5 Nov 14 2023 " + name, attrs)


def hostile_names():
    return [entry(n) for n in (
        b"a/b", b"../escape", b"/abs", b"..", b".", b"", b"nul\0/../x", b"\0", b"../\0",
        b"x" * 300, b"y" * 70000, b"sub/../../up")] + [entry(b"dots..", folder=True)]


class Server(asyncssh.SSHServer):
    def __init__(self, args):
        self.args = args

    def begin_auth(self, username):
        return True

    def password_auth_supported(self):
        return True

    async def validate_password(self, username, password):
        if self.args.behaviour == "stall-login":
            await forever()
        return username == self.args.user and password == self.args.password


def make_sftp(args):
    behaviour = args.behaviour

    class Files(asyncssh.SFTPServer):
        def __init__(self, chan):
            super().__init__(chan, chroot=args.root)
            self.moved = 0

        async def listdir(self, path):
            real = list(super().listdir(path))
            if os.path.realpath(self.map_path(path)) != os.path.realpath(os.fsencode(args.root)):
                return real
            if behaviour == "hostile-names":
                return real + hostile_names()
            if behaviour == "many":
                return [b".", b".."] + [entry(b"f%06d" % i) for i in range(100000)]
            if behaviour == "stall-list":
                await forever()
            return real

        async def realpath(self, path):
            if behaviour == "stall-start":
                await forever()
            return super().realpath(path)

        async def midway(self, size):
            self.moved += size
            if self.moved <= MIDWAY:
                return
            if behaviour == "drop-channel":
                self.channel.close()
                await forever()
            if behaviour == "drop-session":
                self.connection.abort()
                await forever()

        async def read(self, file_obj, offset, size):
            if behaviour == "stall-read" and self.moved >= MIDWAY:
                await forever()
            await self.midway(size)
            return super().read(file_obj, offset, size)

        async def write(self, file_obj, offset, data):
            if behaviour == "stall-write" and self.moved >= MIDWAY:
                await forever()
            await self.midway(len(data))
            return super().write(file_obj, offset, data)

    return Files


async def endless_readdir(handler, packet):
    """Every request for more entries gets more, and the end never comes."""
    packet.get_string()
    handler.endless_count = getattr(handler, "endless_count", 0) + 1
    first = handler.endless_count * 128
    return [entry(b"e%09d" % (first + i)) for i in range(128)], False


async def serve(args):
    if not os.path.exists(args.host_key):
        key = asyncssh.generate_private_key("ssh-ed25519")
        key.write_private_key(args.host_key)
        key.write_public_key(args.host_key + ".pub")
    if args.behaviour == "endless":
        handlers = dict(sftp_module.SFTPServerHandler._packet_handlers)
        handlers[sftp_module.FXP_READDIR] = endless_readdir
        sftp_module.SFTPServerHandler._packet_handlers = handlers
    server = await asyncssh.listen(
        "127.0.0.1", args.port, server_host_keys=[args.host_key],
        server_factory=lambda: Server(args), sftp_factory=make_sftp(args),
        allow_scp=False, reuse_address=True)
    port = server.sockets[0].getsockname()[1]
    if args.port_file:
        tmp = args.port_file + ".tmp"
        with open(tmp, "w") as f:
            f.write(str(port))
        os.rename(tmp, args.port_file)
    print("PORT", port, flush=True)
    await forever()


def main(argv):
    asyncio.run(serve(parse_args(argv)))


if __name__ == "__main__":
    main(sys.argv[1:])
