#!/usr/bin/python3
"""The launcher: its connect dialog starts a session on the server the user typed, and its
settings dialog stores what the user changed."""


import harness
from desktop import ROOT_KEY
from harness import AcceptanceTest, SessionWindow, wait_until


class Launcher(AcceptanceTest):
    def setUp(self):
        super().setUp()
        self.no_tips()
        self.desk.reg_set(ROOT_KEY, "clipboardmonitor", 0)
        self.launcher = self.start("tandrel", [self.desk.program("tandrel")])
        self.app = harness.a11y.application(self.launcher)

    def test_connect_dialog_opens_a_session(self):
        a11y = harness.a11y
        server = self.desk.pyftpd()
        server.write("inbox/letter.txt", "dear reader\n")
        dialog = a11y.window(self.app, "Connect")
        host = a11y.find(dialog, "combo", "Host:")
        a11y.set_text(a11y.find(host, "text", None), server.host)
        self.desk.focus_window(self.launcher.pid, "Connect")
        self.desk.click(a11y.find(dialog, "spin", "Port:"))
        self.desk.keys("ctrl+a")
        self.desk.type(str(server.port))
        a11y.act(a11y.find(dialog, "radio", "Personal login"))
        # The protocol list reads as its choice.
        user = [c for c in a11y.find_all(dialog, "combo") if c.name not in (host.name, "FTP")][0]
        a11y.set_text(a11y.find(user, "text", None), server.user)
        a11y.set_text(a11y.find(dialog, "password", "Password:"), server.password)
        a11y.set_text(a11y.find(dialog, "text", "Initial working dir:"), "/inbox/")
        a11y.press(dialog, "Connect")

        # The session is a program of its own.
        def session_app():
            for app in a11y.applications():
                if app.name == "tandrel-core":
                    return app
            return None
        app = wait_until("a session program", session_app, 30)
        self.addCleanup(_end, app.get_process_id())
        win = a11y.window(app, "test@127.0.0.1:%d" % server.port, contains=True, timeout=30)
        s = SessionWindow(self, None, app, win)
        s.wait_rows(["letter.txt"], timeout=30)
        # What the launcher handed over is emptied once the session took it.
        self.assertEqual(self.desk.reg_get(ROOT_KEY + "\\connect", "Password"), "")

    def test_settings_are_stored(self):
        a11y = harness.a11y
        connect = a11y.window(self.app, "Connect")
        a11y.press(connect, "Cancel")
        panel = a11y.window(self.app, "Tandrel")
        a11y.press(panel, "Settings")
        settings = a11y.window(self.app, "Settings")
        tips = a11y.find(settings, "check", "Show tip of the day on startup")
        self.assertFalse(a11y.checked(tips))
        a11y.act(tips)
        wait_until("the box to be checked", lambda: a11y.checked(tips), 5)
        self.desk.click(a11y.find(settings, "tab", "Keep-Alive"))
        seconds = a11y.find(settings, "spin", "Seconds between No-Operations")
        a11y.set_text(seconds, "45")
        a11y.press(settings, "OK")
        a11y.window_gone(self.app, "Settings")
        self.assertEqual(self.desk.reg_get(ROOT_KEY, "showTipOfTheDay"), "1")
        self.assertEqual(self.desk.reg_get(ROOT_KEY, "NoopInterval"), "45")


def _end(pid):
    import os
    import signal
    try:
        os.kill(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


class LauncherWithoutTray(AcceptanceTest):
    def test_the_stand_in_window_offers_every_item_of_the_tray_menu(self):
        a11y = harness.a11y
        self.desk.reg_set(ROOT_KEY, "clipboardmonitor", 0)
        launcher = self.start("tandrel", [self.desk.program("tandrel")])
        app = a11y.application(launcher)
        a11y.press(a11y.window(app, "Connect"), "Cancel")
        panel = a11y.window(app, "Tandrel")
        # A button, or a button with a menu: whatever reads as the item's name.
        names = {(c.name or "").replace("&", "") for c in a11y.walk(panel)}
        for item in ("Connect", "History", "Settings", "Site manager", "Help", "About", "Exit"):
            self.assertIn(item, names)


if __name__ == "__main__":
    harness.main()
