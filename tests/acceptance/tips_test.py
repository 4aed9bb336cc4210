#!/usr/bin/python3
"""The tip of the day at the start of a session, and the error report from the Help menu."""

import os
import zipfile

import harness
from desktop import ROOT_KEY
from harness import AcceptanceTest, wait_until


class TipsAndReport(AcceptanceTest):
    def test_tips_step_and_turn_off_and_the_report_is_saved(self):
        a11y = harness.a11y
        server = self.desk.pyftpd()
        server.write("readme.txt", "read me\n")
        self.desk.reg_set(ROOT_KEY, "currentTip", 0)
        s = self.open_session(server)
        tip = a11y.window(s.app, "Live Tip")
        memo = a11y.find(tip, "text", "Tip")
        wait_until("tip 1", lambda: a11y.text_of(memo).startswith("Tip #1: "))
        self.assertEqual(self.desk.reg_get(ROOT_KEY, "currentTip"), "1")
        previous = a11y.find(tip, "button", "Previous")
        self.assertFalse(a11y.enabled(previous))
        a11y.press(tip, "Next")
        wait_until("tip 2", lambda: a11y.text_of(memo).startswith("Tip #2: "))
        a11y.press(tip, "Previous")
        wait_until("tip 1 again", lambda: a11y.text_of(memo).startswith("Tip #1: "))

        # Turning tips off asks first and says where to turn them on again.
        a11y.act(a11y.find(tip, "check", "Don't show tips anymore"))
        a11y.press(tip, "Close")
        box = a11y.window(s.app, "Confirm")
        a11y.says(box, "Are you sure that you want to turn this feature off?")
        a11y.press(box, "Yes", contains=True)
        info = a11y.window(s.app, "Information")
        a11y.says(info, "\"Tip of the day\"-system turned off. See settings to turn on again.")
        a11y.press(info, "OK", contains=True)
        a11y.window_gone(s.app, "Live Tip")
        self.assertEqual(self.desk.reg_get(ROOT_KEY, "showTipOfTheDay"), "0")

        # The error report: the description and the session's trace in one archive.
        s.menu("Help", "Create error report...")
        report = a11y.window(s.app, "Create error report")
        description = a11y.find(report, "text", "Description of the problem")
        self.assertIn("I have the following problem:", a11y.text_of(description))
        a11y.set_text(description, "I have the following problem:\nthe listing is empty\n")
        a11y.press(report, "Save report...")
        target = os.path.join(self.desk.home, "my report.zip")
        save_title = wait_until("the save dialog", lambda: next(
            (w.name for w in a11y.windows(s.app)
             if w.name not in ("Create error report",) and w.name != s.win.name), None))
        s.choose_path(save_title, target)
        wait_until("the report window to close",
                   lambda: all(w.name != "Create error report" for w in a11y.windows(s.app)),
                   30)
        with zipfile.ZipFile(target) as z:
            names = sorted(z.namelist())
            self.assertEqual(names, ["debug.log", "description.txt"])
            self.assertIn(b"the listing is empty", z.read("description.txt"))
            self.assertIn(b"Tandrel initialization started", z.read("debug.log"))


if __name__ == "__main__":
    harness.main()
