#!/usr/bin/python3
"""Downloading and uploading through the toolbar's buttons and their file dialogs."""

import os

import harness
from harness import AcceptanceTest, wait_until
from names_test import unnamed


class Transfers(AcceptanceTest):
    def test_download_two_files_and_upload_one(self):
        a11y = harness.a11y
        self.no_tips()
        server = self.desk.pyftpd()
        server.write("docs/a.txt", "first\n")
        big = os.urandom(3 * 1024 * 1024)
        server.write("docs/b.bin", big)
        server.write("docs/c.txt", "not this one\n")
        target = os.path.join(self.desk.home, "Downloads")
        os.makedirs(target)
        s = self.open_session(server, "/docs/")
        s.wait_rows(["a.txt", "b.bin", "c.txt"])
        s.activate()

        s.click_row("a.txt")
        s.click_row("b.bin", holding="ctrl")
        wait_until("two selected rows",
                   lambda: sorted(s.selected_rows()) == ["a.txt", "b.bin"], 10)
        a11y.press(s.win, "Download")
        s.choose_path("Download to", target)
        want = {"a.txt": b"first\n", "b.bin": big}

        def arrived():
            return all(_read(os.path.join(target, n)) == data for n, data in want.items())
        wait_until("both files in %s" % target, arrived, 60)
        self.assertFalse(os.path.exists(os.path.join(target, "c.txt")))

        # Once more: the question before replacing; No keeps the local file as it is.
        with open(os.path.join(target, "a.txt"), "wb") as f:
            f.write(b"changed here\n")
        s.click_row("a.txt")
        a11y.press(s.win, "Download")
        s.choose_path("Download to", target)
        question = a11y.window(s.app, "Confirm File Replace")
        self.assertEqual(unnamed(question), [])
        a11y.says(question, "Would you like to replace the existing file")
        a11y.press(question, "No")
        a11y.window_gone(s.app, "Confirm File Replace")
        self.assertEqual(_read(os.path.join(target, "a.txt")), b"changed here\n")

        local = os.path.join(self.desk.home, "upload me.txt")
        with open(local, "wb") as f:
            f.write(b"from the desktop\n")
        a11y.press(s.win, "Upload")
        s.choose_path("Upload", local)
        wait_until("the upload on the server",
                   lambda: server.exists("docs/upload me.txt")
                   and server.read("docs/upload me.txt") == b"from the desktop\n", 60)
        s.wait_rows(["a.txt", "b.bin", "c.txt", "upload me.txt"])


def _read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


if __name__ == "__main__":
    harness.main()
