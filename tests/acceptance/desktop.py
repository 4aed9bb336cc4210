"""A private desktop for one acceptance test: an X server, a session bus with the accessibility
bus, a home folder and a settings tree of its own, FTP servers on 127.0.0.1, and the installed
programs started inside it. Everything started here is stopped when the desktop closes, also
when the test failed or was killed.

The accessibility library reads the bus address when it is first imported, so a test process
opens one desktop and imports `a11y` only after `Desktop.start()`.
"""

import ctypes
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.dirname(os.path.dirname(HERE))
ROOT_KEY = "\\Software\\Vorsen\\Tandrel\\1.2"
SKIP = 77  # ctest's SKIP_RETURN_CODE

_libc = ctypes.CDLL(None, use_errno=True)
_PR_SET_PDEATHSIG = 1


def _die_with_parent():
    # Should ctest kill the test on a time-out, what it started does not outlive it.
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGKILL)


# Programs built with a sanitizer run several times slower: every wait stretches alike.
TIME_SCALE = float(os.environ.get("TANDREL_ACCEPTANCE_TIME_SCALE", "1") or "1")


def wait_until(what, check, timeout=20.0, step=0.05):
    """Polls check() until it returns something true; fails naming `what` after `timeout`."""
    end = time.monotonic() + timeout * TIME_SCALE
    last_error = None
    while True:
        try:
            value = check()
            if value:
                return value
        except Exception as e:  # a window that is being torn down answers with errors
            last_error = e
        if time.monotonic() > end:
            extra = " (last error: %r)" % (last_error,) if last_error else ""
            raise AssertionError("timed out waiting for " + what + extra)
        time.sleep(step)


def scramble(text):
    """The hand-over's scrambling of host, port, user, password and folder."""
    return "".join("%02X" % ((b - i - 1) % 256) for i, b in enumerate(text.encode()))


def missing_tools():
    tools = ["/usr/bin/Xvfb", "/usr/bin/dbus-daemon", "/usr/libexec/at-spi-bus-launcher",
             "/usr/bin/xdotool"]
    missing = [t for t in tools if not os.access(t, os.X_OK)]
    try:
        import pyatspi  # noqa: F401  (imported here only to learn whether it is there)
    except ImportError:
        missing.append("python3-pyatspi")
    return missing


class Desktop:
    def __init__(self, stage, name="acceptance"):
        self.stage = os.path.abspath(stage)
        self.bin = os.path.join(self.stage, "bin")
        self.work = tempfile.mkdtemp(prefix="tandrel-%s-" % name)
        self.groups = []  # process groups started here, stopped in reverse order
        self.env = {}
        self.display = None
        self.keep = bool(os.environ.get("TANDREL_ACCEPTANCE_KEEP"))  # keep the folder

    # -- start and stop ---------------------------------------------------------------------

    def start(self):
        home = self.path("home")
        runtime = self.path("runtime")
        for d in (home, runtime, self.path("config"), self.path("data"), self.path("cache")):
            os.makedirs(d, exist_ok=True)
        os.chmod(runtime, 0o700)
        env = {
            "PATH": "/usr/local/bin:/usr/bin:/bin",
            "HOME": home,
            "USER": os.environ.get("USER", "tester"),
            "LANG": "C.UTF-8",
            "XDG_CONFIG_HOME": self.path("config"),
            "XDG_DATA_HOME": self.path("data"),
            "XDG_CACHE_HOME": self.path("cache"),
            "XDG_RUNTIME_DIR": runtime,
            "TMPDIR": self.path("runtime"),
            "TANDREL_REGISTRY": self.path("config", "registry.sqlite"),
            "TANDREL_KEYRING": "off",
            "QT_QPA_PLATFORM": "xcb",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "QT_ACCESSIBILITY": "1",
            "NO_AT_BRIDGE": "0",
            # Marks every process of this desktop, so that close() finds those a bus started.
            "TANDREL_ACCEPTANCE_DESKTOP": self.work,
        }
        for k in ("ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"):
            if k in os.environ:
                env[k] = os.environ[k]
        self.env = env
        self._start_x()
        self._start_bus()
        # The test process itself talks to the same bus and display.
        os.environ.update(self.env)
        return self

    def _start_x(self):
        r, w = os.pipe()
        proc = subprocess.Popen(
            ["/usr/bin/Xvfb", "-displayfd", str(w), "-screen", "0", "1280x1024x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(w,), stdin=subprocess.DEVNULL, stdout=self._log("xvfb"),
            stderr=subprocess.STDOUT, start_new_session=True, preexec_fn=_die_with_parent,
            env=self.env)
        self.groups.append(proc)
        os.close(w)
        number = b""
        with os.fdopen(r, "rb") as f:
            number = f.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start:\n" + self.log("xvfb"))
        self.display = ":" + number.decode()
        self.env["DISPLAY"] = self.display

    def _start_bus(self):
        proc = subprocess.Popen(
            ["/usr/bin/dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address"],
            stdout=subprocess.PIPE, stderr=self._log("dbus"), stdin=subprocess.DEVNULL,
            start_new_session=True, preexec_fn=_die_with_parent, env=self.env)
        self.groups.append(proc)
        address = proc.stdout.readline().decode().strip()
        proc.stdout.close()
        if not address:
            raise RuntimeError("dbus-daemon did not start:\n" + self.log("dbus"))
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        self.spawn("at-spi", ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        wait_until("the accessibility bus", lambda: self._a11y_bus_up(), timeout=15)

    def _a11y_bus_up(self):
        out = subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
             "org.a11y.Bus.GetAddress"], env=self.env, capture_output=True, text=True)
        return out.returncode == 0 and "unix:" in out.stdout

    def close(self):
        for proc in reversed(self.groups):
            _stop_group(proc)
        self.groups = []
        _sweep(self.work)
        if self.keep:
            print("kept the test's folder (logs, screenshots): " + self.work, file=sys.stderr)
        else:
            shutil.rmtree(self.work, ignore_errors=True)

    # -- files and programs -------------------------------------------------------------------

    def path(self, *parts):
        return os.path.join(self.work, *parts)

    @property
    def home(self):
        return self.path("home")

    def _log(self, name):
        return _LogFile(self.path(name + ".log"))

    def log(self, name):
        try:
            with open(self.path(name + ".log"), errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def spawn(self, name, argv, env=None, cwd=None):
        """Starts a process of its own group; its output goes to <name>.log."""
        full = dict(self.env)
        full.update(env or {})
        proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=self._log(name),
                                stderr=subprocess.STDOUT, start_new_session=True,
                                preexec_fn=_die_with_parent, env=full, cwd=cwd or self.home)
        proc.log_name = name
        self.groups.append(proc)
        return proc

    def run(self, argv, check=True, input=None):
        out = subprocess.run(argv, env=self.env, capture_output=True, text=True, input=input,
                             timeout=60, cwd=self.home)
        if check and out.returncode != 0:
            raise RuntimeError("%s failed (%d):\n%s%s" % (argv, out.returncode, out.stdout,
                                                          out.stderr))
        return out

    def program(self, name):
        return os.path.join(self.bin, name)

    def setup_settings(self, *args):
        """Prepares the settings tree as a user does after installing."""
        return self.run([self.program("tandrel-setup")] + list(args))

    def reg_set(self, key, name, value):
        kind = "--int" if isinstance(value, int) else "--string"
        self.run([self.program("tandrel-reg"), "set", key, name, kind, str(value)])

    def reg_get(self, key, name):
        out = self.run([self.program("tandrel-reg"), "get", key, name], check=False)
        return out.stdout.strip() if out.returncode == 0 else None

    def open_session(self, server, folder=None, user=None, password=None, name="core"):
        """Hands a connection over as the launcher does and starts a session program."""
        key = ROOT_KEY + "\\connect"
        if getattr(server, "protocol", None):
            self.reg_set(key, "Protocol", server.protocol)
        self.reg_set(key, "Host", scramble(server.host))
        self.reg_set(key, "Port", scramble(str(server.port)))
        self.reg_set(key, "Username", scramble(user or server.user))
        self.reg_set(key, "Password", scramble(password or server.password))
        self.reg_set(key, "InitialDir", scramble(server.home if folder is None else folder))
        return self.spawn(name, [self.program("tandrel-core"), "START"])

    # -- servers --------------------------------------------------------------------------------

    def pyftpd(self, name="ftp", options=()):
        return PyFtpServer(self, self._unique(name), list(options))

    def vsftpd(self, name="vsftpd"):
        return VsftpdServer(self, self._unique(name))

    def sshd(self, name="sshd"):
        return SshdServer(self, self._unique(name))

    def _unique(self, name):
        # Tests of one file share the desktop; each server gets a folder of its own.
        n = 1
        while os.path.exists(self.path("%s%d-root" % (name, n))):
            n += 1
        return "%s%d" % (name, n)

    # -- X --------------------------------------------------------------------------------------

    def xdotool(self, *args):
        return self.run(["/usr/bin/xdotool"] + [str(a) for a in args])

    def keys(self, *keys):
        """Presses keys (xdotool names: Return, F2, ctrl+a) in the focused window."""
        for k in keys:
            self.xdotool("key", "--clearmodifiers", k)
            time.sleep(0.05)

    def type(self, text):
        self.xdotool("type", "--delay", "20", text)

    def click(self, acc, button=1, double=False, at=None, holding=None):
        """Moves the mouse onto an accessible (its centre, or `at` inside it) and clicks,
        holding a key such as "ctrl" if asked."""
        import a11y
        x, y, w, h = a11y.extents(acc)
        px, py = (x + w // 2, y + h // 2) if at is None else (x + at[0], y + at[1])
        self.xdotool("mousemove", "--sync", px, py)
        if holding:
            self.xdotool("keydown", holding)
        try:
            self.xdotool("click", "--repeat", 2 if double else 1, "--delay", 80, button)
        finally:
            if holding:
                self.xdotool("keyup", holding)

    def drag(self, start, end, button=1):
        """Presses at start, moves to end in steps (as a hand does), releases."""
        self.xdotool("mousemove", "--sync", *start)
        self.xdotool("mousedown", button)
        steps = 12
        for i in range(1, steps + 1):
            x = start[0] + (end[0] - start[0]) * i // steps
            y = start[1] + (end[1] - start[1]) * i // steps
            self.xdotool("mousemove", "--sync", x, y)
            time.sleep(0.03)
        time.sleep(0.3)  # the target window answers the drag's position messages
        self.xdotool("mouseup", button)

    def focus_window(self, pid, title):
        """Raises a program's window by its title and gives it the keyboard (the test's X
        server has no window manager to do it on a click)."""
        import re
        out = wait_until("the X window %r" % title, lambda: self.run(
            ["/usr/bin/xdotool", "search", "--pid", str(pid), "--onlyvisible", "--name",
             "^%s$" % re.escape(title)], check=False).stdout.split(), 10)
        self.xdotool("windowraise", out[0])
        self.xdotool("windowfocus", "--sync", out[0])

    def screenshot(self, name):
        target = self.path(name + ".png")
        self.run(["import", "-display", self.display, "-window", "root", target], check=False)
        return target


class _LogFile:
    """An append-only log handed to a child; Popen dups it, so it is closed right after."""

    def __init__(self, path):
        self.fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_APPEND, 0o600)

    def fileno(self):
        return self.fd

    def __del__(self):
        try:
            os.close(self.fd)
        except OSError:
            pass


def _stop_group(proc):
    if proc.poll() is None or True:
        try:
            os.killpg(proc.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
    try:
        proc.wait(timeout=3)
    except subprocess.TimeoutExpired:
        pass
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    try:
        proc.wait(timeout=3)
    except subprocess.TimeoutExpired:
        pass


def _sweep(marker):
    """Kills what a bus or a program started outside the groups above (they carry the mark)."""
    needle = ("TANDREL_ACCEPTANCE_DESKTOP=" + marker).encode() + b"\0"
    me = os.getpid()
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == me:
            continue
        try:
            with open("/proc/%s/environ" % entry, "rb") as f:
                if needle in f.read() + b"\0":
                    os.kill(int(entry), signal.SIGKILL)
        except (OSError, ProcessLookupError):
            pass


class FtpServerBase:
    host = "127.0.0.1"
    home = "/"  # the served folder as the server names it

    def remote(self, rel=""):
        return self.home + rel.lstrip("/")

    def __init__(self, desktop, name):
        self.desktop = desktop
        self.name = name
        self.root = desktop.path(name + "-root")
        os.makedirs(self.root, exist_ok=True)

    def file(self, rel):
        return os.path.join(self.root, rel.lstrip("/"))

    def write(self, rel, data):
        path = self.file(rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb" if isinstance(data, bytes) else "w") as f:
            f.write(data)
        return path

    def read(self, rel):
        with open(self.file(rel), "rb") as f:
            return f.read()

    def exists(self, rel):
        return os.path.lexists(self.file(rel))

    def log(self):
        return self.desktop.log(self.name)


class PyFtpServer(FtpServerBase):
    """The scriptable test server (tests/support/pyftpd_fixture.py), account test/secret."""

    user = "test"
    password = "secret"

    def __init__(self, desktop, name, options):
        super().__init__(desktop, name)
        port_file = desktop.path(name + ".port")
        desktop.spawn(name, ["/usr/bin/python3", os.path.join(SOURCE_DIR, "tests", "support",
                                                             "pyftpd_fixture.py"),
                             "--root", self.root, "--user", self.user, "--password",
                             self.password, "--port-file", port_file] + options)
        wait_until("the FTP server " + name, lambda: os.path.exists(port_file), timeout=15)
        with open(port_file) as f:
            self.port = int(f.read())


class VsftpdServer(FtpServerBase):
    """A production server, anonymous with write rights (as tests/support/FtpServers.cpp)."""

    user = "anonymous"
    password = "tester@localhost"

    def __init__(self, desktop, name):
        super().__init__(desktop, name)
        # Run as the launching user, vsftpd does not change its root: its paths are the
        # machine's own.
        self.home = self.root + "/"
        os.chmod(self.root, 0o755)
        import socket
        for attempt in range(3):
            with socket.socket() as probe:
                probe.bind((self.host, 0))
                self.port = probe.getsockname()[1]
            conf = desktop.path(name + ".conf")
            with open(conf, "w") as f:
                f.write("\n".join([
                    "listen=YES", "listen_ipv6=NO", "listen_address=" + self.host,
                    "listen_port=%d" % self.port, "background=NO",
                    "run_as_launching_user=YES", "seccomp_sandbox=NO",
                    "anonymous_enable=YES", "no_anon_password=NO", "local_enable=NO",
                    "anon_root=" + self.root, "write_enable=YES", "anon_upload_enable=YES",
                    "anon_mkdir_write_enable=YES", "anon_other_write_enable=YES",
                    "anon_world_readable_only=NO", "anon_umask=022", "pasv_enable=YES",
                    "pasv_address=" + self.host, "port_enable=YES",
                    "connect_from_port_20=NO", "xferlog_enable=YES",
                    "xferlog_std_format=NO", "log_ftp_protocol=YES",
                    "vsftpd_log_file=" + desktop.path(name + "-protocol.log"), ""]))
            proc = desktop.spawn(name, ["/usr/sbin/vsftpd", conf])
            if self._greets(proc):
                return
            _stop_group(proc)
        raise RuntimeError("vsftpd did not start:\n" + desktop.log(name))

    def _greets(self, proc):
        import socket
        end = time.monotonic() + 15
        while time.monotonic() < end:
            if proc.poll() is not None:
                return False
            try:
                with socket.create_connection((self.host, self.port), timeout=1) as s:
                    s.settimeout(2)
                    if s.recv(100).startswith(b"220"):
                        return True
            except OSError:
                pass
            time.sleep(0.05)
        return False


class SshdServer(FtpServerBase):
    """OpenSSH's sshd with its own host key, configuration and account (the served folder is
    the account's home); the user's key pair in ~/.ssh of the desktop's HOME. Needs root."""

    protocol = "sftp"

    def __init__(self, desktop, name):
        super().__init__(desktop, name)
        self.user = "tandrelacc%d" % os.getpid()
        self.password = "pass-" + self.user
        self.home = self.root + "/"
        work = desktop.path(name + "-ssh")
        os.makedirs(work, exist_ok=True)
        self.host_key = os.path.join(work, "host_ed25519")
        self.other_key = os.path.join(work, "other_ed25519")
        for key in (self.host_key, self.other_key):
            desktop.run(["/usr/bin/ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", key])
        ssh_dir = os.path.join(desktop.home, ".ssh")
        os.makedirs(ssh_dir, exist_ok=True)
        client = os.path.join(ssh_dir, "id_ed25519")
        if not os.path.exists(client):
            desktop.run(["/usr/bin/ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", client])
        keys = os.path.join(work, "authorized_keys")
        with open(client + ".pub") as src, open(keys, "w") as dst:
            dst.write(src.read())
        _remove_account(self.user)
        subprocess.run(["/usr/sbin/useradd", "-M", "-N", "-d", self.root, "-s", "/bin/sh", self.user],
                       check=True, capture_output=True)
        subprocess.run(["/usr/sbin/chpasswd"], input="%s:%s\n" % (self.user, self.password), text=True,
                       check=True, capture_output=True)
        import atexit
        atexit.register(_remove_account, self.user)
        subprocess.run(["/bin/chown", "-R", self.user, self.root], check=True)
        os.chmod(self.root, 0o755)
        for folder in (desktop.work, os.path.dirname(self.root)):
            os.chmod(folder, 0o755)
        os.makedirs("/run/sshd", exist_ok=True)
        import socket
        with socket.socket() as probe:
            probe.bind((self.host, 0))
            self.port = probe.getsockname()[1]
        conf = os.path.join(work, "sshd_config")
        with open(conf, "w") as f:
            f.write("\n".join([
                "Port %d" % self.port, "ListenAddress " + self.host, "HostKey " + self.host_key,
                "PidFile none", "UsePAM no", "StrictModes no", "AuthorizedKeysFile " + keys,
                "PubkeyAuthentication yes", "PasswordAuthentication yes",
                "KbdInteractiveAuthentication no", "PermitRootLogin no",
                "AllowUsers " + self.user, "Subsystem sftp internal-sftp", "LogLevel VERBOSE",
                ""]))
        desktop.spawn(name, ["/usr/sbin/sshd", "-D", "-e", "-f", conf])
        wait_until("sshd " + name, self._greets, timeout=15)

    def _greets(self):
        import socket
        try:
            with socket.create_connection((self.host, self.port), timeout=1) as s:
                s.settimeout(2)
                return s.recv(100).startswith(b"SSH-")
        except OSError:
            return False

    def write(self, rel, data):
        path = super().write(rel, data)
        subprocess.run(["/bin/chown", "-R", self.user, self.root], check=True)
        return path

    def fingerprint(self, key=None):
        """"SHA256:..." of the server's host key (or of another public key file)."""
        out = self.desktop.run(["/usr/bin/ssh-keygen", "-l", "-f", (key or self.host_key) + ".pub"])
        return out.stdout.split()[1]

    def known_hosts_line(self, key=None):
        with open((key or self.host_key) + ".pub") as f:
            kind, blob = f.read().split()[:2]
        return "[%s]:%d %s %s\n" % (self.host, self.port, kind, blob)


def _remove_account(user):
    for _ in range(50):
        if subprocess.run(["/usr/bin/id", "-u", user], capture_output=True).returncode != 0:
            return
        subprocess.run(["/usr/bin/pkill", "-KILL", "-u", user], capture_output=True)
        if subprocess.run(["/usr/sbin/userdel", user], capture_output=True).returncode == 0:
            return
        time.sleep(0.1)
