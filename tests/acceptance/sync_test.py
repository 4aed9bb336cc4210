#!/usr/bin/python3
"""Synchronising a remote folder with a local one through the wizard's five steps."""

import os
import time

import harness
from harness import AcceptanceTest, table_rows, wait_until
from names_test import unnamed

STEP = "Syncronization Step %d of 5"


class Synchronise(AcceptanceTest):
    def setUp(self):
        super().setUp()
        self.no_tips()
        self.server = self.desk.pyftpd()
        self.local = os.path.join(self.desk.home, self._testMethodName)
        os.makedirs(self.local)
        day = 24 * 3600
        old = time.time() - 3 * day
        # Only on the server: fetched.
        self.server.write("site/new.txt", "from the server\n")
        # Changed here since: sent.
        os.utime(self.server.write("site/changed.txt", "old text\n"), (old, old))
        self.put_local("changed.txt", "new text\n")
        # The same on both sides: left alone.
        os.utime(self.server.write("site/same.txt", "same\n"), (old, old))
        os.utime(self.put_local("same.txt", "same\n"), (old, old))
        # Inside a folder, only on the server.
        self.server.write("site/sub/deep.txt", "deep\n")

    def put_local(self, rel, text):
        path = os.path.join(self.local, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)
        return path

    def step(self, s, n):
        window = harness.a11y.window(s.app, STEP % n, timeout=30)
        self.assertEqual(unnamed(window), [])
        return window

    def run_wizard(self, s, expect_proposals):
        a11y = harness.a11y
        a11y.press(s.win, "Syncronize")
        first = self.step(s, 1)
        a11y.press(first, "Browse...")
        s.choose_path("Local directory to syncronize with:", self.local)
        wait_until("the chosen folder", lambda: a11y.text_of(
            a11y.find(first, "text", "Local directory to syncronize with:")).rstrip("/")
            == self.local)
        a11y.press(first, "Next")
        third = self.step(s, 3)
        proposals = a11y.find(third, "tree", "Files that need an update")
        wait_until("the proposals", lambda: table_rows(proposals, 3))
        self.assertEqual(sorted(table_rows(proposals, 3)), expect_proposals)
        a11y.press(third, "Start")
        fifth = self.step(s, 5)
        results = a11y.find(fifth, "tree", "Files updated")
        return fifth, sorted(table_rows(results, 3))

    def test_all_five_steps(self):
        a11y = harness.a11y
        s = self.open_session(self.server, "/site/")
        s.wait_rows(["changed.txt", "new.txt", "same.txt", "sub"])
        fifth, results = self.run_wizard(s, [
            ("changed.txt", "Local", "/site/"),
            ("deep.txt", "Remote", "/site/sub/"),
            ("new.txt", "Remote", "/site/"),
        ])
        self.assertEqual([r[:2] for r in results],
                         [("changed.txt", "Local"), ("deep.txt", "Remote"),
                          ("new.txt", "Remote")])
        self.assertTrue(all(r[2] not in ("-", "") for r in results), results)
        self.assertEqual(self.server.read("site/changed.txt"), b"new text\n")
        with open(os.path.join(self.local, "new.txt"), "rb") as f:
            self.assertEqual(f.read(), b"from the server\n")
        with open(os.path.join(self.local, "sub", "deep.txt"), "rb") as f:
            self.assertEqual(f.read(), b"deep\n")
        a11y.press(fifth, "Close")
        a11y.window_gone(s.app, STEP % 5)

    def test_local_only_files_stay_local(self):
        self.put_local("private.txt", "mine\n")
        self.put_local(".ssh/id_test", "secret key\n")
        s = self.open_session(self.server, "/site/")
        s.wait_rows(["changed.txt", "new.txt", "same.txt", "sub"])
        self.run_wizard(s, [
            ("changed.txt", "Local", "/site/"),
            ("deep.txt", "Remote", "/site/sub/"),
            ("new.txt", "Remote", "/site/"),
        ])
        self.assertFalse(self.server.exists("site/private.txt"))
        self.assertFalse(self.server.exists("site/.ssh"))


if __name__ == "__main__":
    harness.main()
