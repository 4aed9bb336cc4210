#!/usr/bin/python3
"""The launcher's update check: offered a newer version, the user says Yes; the archive is
fetched over HTTPS, unpacked into the installation folder and its update program started."""

import os
import shutil

import harness
from desktop import ROOT_KEY
from harness import AcceptanceTest, wait_until
from names_test import unnamed
from update_service import UpdateService


class Updater(AcceptanceTest):
    def test_accepted_update_is_unpacked_and_started(self):
        a11y = harness.a11y
        self.no_tips()
        self.desk.reg_set(ROOT_KEY, "clipboardmonitor", 0)
        # An installation of the user's own, as updates write into it.
        install = self.desk.path("own-install")
        shutil.copytree(self.desk.bin, install, symlinks=True)
        self.desk.run([os.path.join(install, "tandrel-setup"), "--quiet"])
        service = UpdateService(self.desk)
        self.desk.run([os.path.join(install, "tandrel-setup"), "--quiet", "--update-server",
                       service.address])
        marker = self.desk.path("update-ran")
        service.offer("9.8.7.6", {
            "update": (("#!/bin/sh\necho updated > '%s'\n" % marker).encode(), 0o755),
            "NEWS.txt": (b"what is new\n", 0o644),
        })
        launcher = self.desk.spawn("tandrel", [os.path.join(install, "tandrel")],
                                   env={"TANDREL_UPDATE_CA_FILE": service.authority})
        self.started.append(launcher)
        app = a11y.application(launcher)
        a11y.press(a11y.window(app, "Connect"), "Cancel")

        question = a11y.window(app, "Tandrel update available!", timeout=40)
        self.assertEqual(unnamed(question), [])
        a11y.says(question, "9.8.7.6")
        a11y.says(question, "Would you like to upgrade?")
        a11y.press(question, "Yes")
        wait_until("the update program to run", lambda: os.path.exists(marker), 60)
        with open(os.path.join(install, "NEWS.txt"), "rb") as f:
            self.assertEqual(f.read(), b"what is new\n")
        self.assertTrue(any("what=size" in r for r in service.requests()))
        self.assertTrue(any(r.startswith("/update.zip") for r in service.requests()))


if __name__ == "__main__":
    harness.main()
