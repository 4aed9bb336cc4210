#!/usr/bin/python3
"""Sessions over SFTP against OpenSSH's sshd: the connect dialog's protocol choice, the question
about a host key nobody vouches for, the refusal of a changed key, a download and an edit."""

import os

import harness
from desktop import ROOT_KEY
from harness import AcceptanceTest, SessionWindow, wait_until


class Sftp(AcceptanceTest):
    def setUp(self):
        super().setUp()
        if os.geteuid() != 0:
            self.skipTest("the SFTP server's test account needs root")
        self.no_tips()

    def _session(self, proc):
        self.started.append(proc)
        app = harness.a11y.application(proc)
        win = harness.a11y.window(app, role="frame", timeout=30)
        return SessionWindow(self, proc, app, win)

    def test_connect_dialog_unknown_key_download_and_edit(self):
        a11y = harness.a11y
        with open(os.path.join(self.desk.path("config"), "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\ntext/plain=tandpeek.desktop\n")
        self.desk.reg_set(ROOT_KEY, "clipboardmonitor", 0)
        server = self.desk.sshd()
        server.write("notes/todo.txt", "buy milk\n")
        big = os.urandom(2 * 1024 * 1024)
        server.write("notes/big.bin", big)

        # The connect dialog: SFTP chosen, the port follows, the rest as for FTP.
        launcher = self.start("tandrel", [self.desk.program("tandrel")])
        lapp = a11y.application(launcher)
        dialog = a11y.window(lapp, "Connect")
        # A list box reads as its current choice.
        protocol = a11y.find(dialog, "combo", "FTP")
        self.desk.focus_window(launcher.pid, "Connect")
        self.desk.click(protocol)
        self.desk.keys("End", "Return")
        port = a11y.find(dialog, "spin", "Port:")
        wait_until("port 22 for SFTP", lambda: a11y.text_of(port) == "22", 10)
        host = a11y.find(dialog, "combo", "Host:")
        a11y.set_text(a11y.find(host, "text", None), server.host)
        self.desk.click(port)
        self.desk.keys("ctrl+a")
        self.desk.type(str(server.port))
        a11y.act(a11y.find(dialog, "radio", "Personal login"))
        user = [c for c in a11y.find_all(dialog, "combo") if c.name not in (host.name, "SFTP")][0]
        a11y.set_text(a11y.find(user, "text", None), server.user)
        a11y.set_text(a11y.find(dialog, "text", "Initial working dir:"), server.remote("notes/"))
        a11y.press(dialog, "Connect")

        def session_app():
            return next((a for a in a11y.applications() if a.name == "tandrel-core"), None)
        app = wait_until("a session program", session_app, 30)
        self.addCleanup(_end, app.get_process_id())

        # The key nobody vouches for: its type and fingerprint, and nothing logged in yet.
        question = a11y.window(app, "Unknown host key", timeout=30)
        a11y.says(question, "ssh-ed25519")
        a11y.says(question, server.fingerprint())
        self.desk.screenshot("sftp-host-key")
        a11y.press(question, "Trust always")
        a11y.window_gone(app, "Unknown host key")
        with open(os.path.join(self.desk.home, ".ssh", "known_hosts")) as f:
            self.assertIn("[%s]:%d" % (server.host, server.port), f.read())

        win = a11y.window(app, server.user + "@", contains=True, timeout=30)
        s = SessionWindow(self, _Pid(app.get_process_id()), app, win)
        s.wait_rows(["big.bin", "todo.txt"], timeout=30)
        s.wait_pane("SFTP version")
        self.desk.screenshot("sftp-session")

        # A download.
        target = os.path.join(self.desk.home, "Downloads")
        os.makedirs(target)
        s.activate()
        s.click_row("big.bin")
        a11y.press(s.win, "Download")
        s.choose_path("Download to", target)
        wait_until("the download", lambda: _read(os.path.join(target, "big.bin")) == big, 60)

        # An edit: the editor's save goes back to the server.
        s.activate()
        s.click_row("todo.txt")
        self.desk.keys("Return")

        def editor_app():
            return next((a for a in a11y.applications() if a.name.lower() == "tandpeek"), None)
        peek = wait_until("the editor", editor_app, 30)
        self.addCleanup(_end, peek.get_process_id())
        window = a11y.window(peek, "todo.txt", contains=True)
        text = a11y.find(window, "text", "Text")
        wait_until("the file in the editor", lambda: a11y.text_of(text) == "buy milk\n")
        self.desk.focus_window(peek.get_process_id(), window.name)
        self.desk.click(text)
        self.desk.keys("ctrl+End")
        self.desk.type("call home")
        self.desk.keys("Return", "ctrl+s")
        wait_until("the edit on the server",
                   lambda: server.read("notes/todo.txt") == b"buy milk\ncall home\n", 30)
        s.wait_pane("Saved todo.txt...OK")

        # What SFTP cannot do is there, disabled, with its reason.
        s.activate()
        help_menu = s._menu_child(a11y.find(s.win, "menubar", None), "Help")
        a11y.act(help_menu)
        item = s._menu_child(help_menu, "Server HELP...")
        wait_until("Server HELP disabled", lambda: not a11y.enabled(item), 10)
        self.desk.screenshot("sftp-help-menu")
        self.desk.keys("Escape", "Escape")

    def test_a_changed_host_key_is_refused(self):
        server = self.desk.sshd()
        server.write("x.txt", "x")
        ssh_dir = os.path.join(self.desk.home, ".ssh")
        with open(os.path.join(ssh_dir, "known_hosts"), "w") as f:
            f.write(server.known_hosts_line(server.other_key))
        s = self._session(self.desk.open_session(server))
        a11y = harness.a11y

        # A warning that has to be closed, naming the way out.
        def warning():
            return next((w for w in a11y.windows(s.app)
                         if w != s.win and "ssh-keygen -R" in " ".join(a11y.texts(w))), None)
        box = wait_until("the warning about the changed key", warning, 30)
        self.desk.screenshot("sftp-changed-key")
        a11y.press(box, "OK")
        s.wait_pane("ssh-keygen -R")
        self.assertIn("not the one recorded", s.pane_text())
        # No question was put and no session went on.
        self.assertNotIn("Unknown host key", a11y._window_names(s.app))
        self.assertNotIn("SFTP version", s.pane_text())

class _Pid:
    """The session program as the harness knows processes: by their number."""

    def __init__(self, pid):
        self.pid = pid


def _read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


def _end(pid):
    import signal
    try:
        os.kill(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


if __name__ == "__main__":
    harness.main()
