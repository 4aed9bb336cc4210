#!/usr/bin/python3
"""Downloading a selection over parallel connections (File > Download with parallel
connections...)."""

import os

import harness
from desktop import ROOT_KEY
from harness import AcceptanceTest, wait_until
from names_test import unnamed


class Parallel(AcceptanceTest):
    def test_parallel_download(self):
        a11y = harness.a11y
        self.no_tips()
        self.desk.reg_set(ROOT_KEY, "ThreadCount", 3)
        self.desk.reg_set(ROOT_KEY, "ThreadIdleTimeout", 3)
        server = self.desk.pyftpd()
        files = {"part%d.bin" % i: os.urandom(300 * 1024 + i) for i in range(6)}
        for name, data in files.items():
            server.write("batch/" + name, data)
        target = os.path.join(self.desk.home, "batch copy")
        os.makedirs(target)
        s = self.open_session(server, "/batch/")
        s.wait_rows(list(files))
        s.activate()
        s.click_row("part0.bin")
        self.desk.keys("ctrl+a")
        wait_until("all rows selected", lambda: len(s.selected_rows()) == len(files))
        s.menu("File", "Download with parallel connections...")
        s.choose_path("Download to", target)

        def arrived():
            for name, data in files.items():
                try:
                    with open(os.path.join(target, name), "rb") as f:
                        if f.read() != data:
                            return False
                except OSError:
                    return False
            return True
        wait_until("every file in %s" % target, arrived, 90)
        # The workers logged in beside the session's own connection.
        logins = server.log().count("USER 'test' logged in")
        self.assertGreaterEqual(logins, 3, server.log()[-3000:])
        # The transfers window tells about the batch, and goes once the workers logged out.
        window = a11y.window(s.app, "Transferring...", timeout=30)
        self.assertEqual(unnamed(window), [])
        a11y.window_gone(s.app, "Transferring...", timeout=60)


if __name__ == "__main__":
    harness.main()
