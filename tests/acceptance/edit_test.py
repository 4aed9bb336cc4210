#!/usr/bin/python3
"""Editing a remote file: Open starts the desktop's editor for the type (here the suite's own,
chosen as the user's default for text), and every save goes back to the server."""

import os

import harness
from harness import AcceptanceTest, wait_until


class Edit(AcceptanceTest):
    def test_edit_a_remote_file_and_save_twice(self):
        a11y = harness.a11y
        self.no_tips()
        with open(os.path.join(self.desk.path("config"), "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\ntext/plain=tandpeek.desktop\n")
        server = self.desk.pyftpd()
        server.write("notes/todo.txt", "buy milk\n")
        s = self.open_session(server, "/notes/")
        s.wait_rows(["todo.txt"])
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

        with open("/proc/%d/cmdline" % peek.get_process_id(), "rb") as f:
            copy = f.read().split(b"\0")[1].decode()
        title = window.name
        for n, line in enumerate(["call home", "water plants"], 1):
            self.desk.focus_window(peek.get_process_id(), title)
            self.desk.click(text)
            self.desk.keys("ctrl+End")
            self.desk.type(line)
            self.desk.keys("Return", "ctrl+s")
            wanted = ("buy milk\n" + "call home\n" + ("water plants\n" if n == 2 else ""))
            wait_until("save %d in the copy" % n, lambda: _text(_read(copy)) == wanted)
            # The server gets what the editor saved, byte for byte.
            wait_until("save %d on the server" % n,
                       lambda: server.read("notes/todo.txt") == _read(copy), 30)
            title = window.name
        s.wait_pane("Saved todo.txt...OK")


def _read(path):
    with open(path, "rb") as f:
        return f.read()


def _text(data):
    return data.decode().replace("\r\n", "\n")


def _end(pid):
    import signal
    try:
        os.kill(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


class EditKeepsBytes(AcceptanceTest):
    def test_saving_keeps_the_files_line_ends(self):
        a11y = harness.a11y
        self.no_tips()
        with open(os.path.join(self.desk.path("config"), "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\ntext/plain=tandpeek.desktop\n")
        server = self.desk.pyftpd()
        server.write("notes/list.txt", "one\ntwo\n")
        s = self.open_session(server, "/notes/")
        s.wait_rows(["list.txt"])
        s.activate()
        s.click_row("list.txt")
        self.desk.keys("Return")
        peek = wait_until("the editor", lambda: next(
            (a for a in a11y.applications() if a.name.lower() == "tandpeek"), None), 30)
        self.addCleanup(_end, peek.get_process_id())
        window = a11y.window(peek, "list.txt", contains=True)
        text = a11y.find(window, "text", "Text")
        wait_until("the file in the editor", lambda: a11y.text_of(text) == "one\ntwo\n")
        self.desk.focus_window(peek.get_process_id(), window.name)
        self.desk.click(text)
        self.desk.keys("ctrl+End")
        self.desk.type("three")
        self.desk.keys("Return", "ctrl+s")
        s.wait_pane("Saved list.txt...OK")
        self.assertEqual(server.read("notes/list.txt"), b"one\ntwo\nthree\n")


if __name__ == "__main__":
    harness.main()
