#!/usr/bin/python3
"""Every control a user can reach has a name a screen reader can read: each window and dialog
the programs show is opened and its accessibility tree walked."""

import os

import harness
from harness import AcceptanceTest, wait_until

# Controls that must carry a name; a combo box is read by its label (a relation), and what
# lies inside one (its text field, its pop-up list) is read as the combo box.
NEEDS_NAME = ("push button", "toggle button", "check box", "text", "entry", "password text",
              "list", "table", "tree", "tree table", "spin button", "radio button")


def unnamed(window):
    a11y = harness.a11y
    out = []

    def rec(acc, path):
        for child in a11y.children(acc):
            if not a11y.showing(child):
                continue
            try:
                role = child.getRoleName()
                name = child.name or ""
            except Exception:
                continue
            here = path + [role]
            if role == "combo box":
                continue
            if role in NEEDS_NAME and not name.strip() and not _labelled(child):
                shows = a11y.text_of(child)[:40] if role in ("text", "entry") else ""
                out.append(" > ".join(here) + (" showing %r" % shows if shows else "") +
                           " at %d,%d %dx%d" % a11y.extents(child))
            # Cells of a list are its rows, named by their text; their number says nothing.
            if role in ("table", "tree", "tree table", "list"):
                continue
            rec(child, here)
    rec(window, [window.name or window.getRoleName()])
    return out


def _labelled(acc):
    """A label pointing at the control (a buddy) names it for a screen reader too."""
    import pyatspi
    try:
        for rel in acc.getRelationSet():
            if rel.getRelationType() == pyatspi.RELATION_LABELLED_BY:
                for i in range(rel.getNTargets()):
                    target = rel.getTarget(i)
                    if target is not None and (target.name or "").strip():
                        return True
    except Exception:
        pass
    return False


class Names(AcceptanceTest):
    def setUp(self):
        super().setUp()
        self.server = self.desk.pyftpd()
        self.server.write("docs/manual.txt", "the manual\n")
        self.server.write("readme.txt", "read me\n")
        self.found = {}

    def check(self, window):
        missing = unnamed(window)
        if missing:
            self.found[window.name] = missing

    def report(self):
        lines = []
        for win, controls in self.found.items():
            lines.append("%s:" % win)
            lines.extend("    " + c for c in controls)
        self.assertFalse(self.found, "controls without a name:\n" + "\n".join(lines))

    def dialog(self, s, title, opener, *buttons):
        """Opens a dialog of the session, walks it, and closes it with the first of `buttons`
        it has."""
        a11y = harness.a11y
        opener()
        win = a11y.window(s.app, title, timeout=20)
        self.check(win)
        for name in buttons:
            if a11y.find_all(win, "button", name, contains=True):
                a11y.press(win, name, contains=True)
                break
        else:
            self.fail("%r has none of the buttons %s" % (title, buttons))
        a11y.window_gone(s.app, title, timeout=20)

    def test_every_window_of_the_session_names_its_controls(self):
        a11y = harness.a11y
        s = self.open_session(self.server)
        s.wait_rows(["docs", "readme.txt"])
        # The tip of the day comes up beside the window at the start.
        tip = a11y.window(s.app, "Live Tip")
        self.check(tip)
        a11y.press(tip, "Close")
        a11y.window_gone(s.app, "Live Tip")
        self.check(s.win)
        s.menu("View", "Folders")
        a11y.find(s.win, "tree", "Folders")
        self.check(s.win)

        self.dialog(s, "Search for files...", lambda: a11y.press(s.win, "Search"), "Close")
        s.click_row("readme.txt")
        for title, menu in [
            ("Direct File Download...", ("File", "Get File...")),
            ("Direct File Upload...", ("File", "Put File...")),
            ("Execute command...", ("File", "Execute command...")),
            ("Options...", ("Tools", "Connection Options...")),
            ("Create error report", ("Help", "Create error report...")),
            ("Hidden files and types", ("View", "Hidden items...")),
            ("About Tandrel 1.2", ("Help", "About...")),
            ("Server HELP", ("Help", "Server HELP...")),
        ]:
            self.dialog(s, title, lambda m=menu: s.menu(*m), "Cancel", "Close", "OK")
        s.click_row("readme.txt")
        self.dialog(s, "readme.txt Properties", lambda: s.menu("File", "Properties"), "Cancel")
        # The question before a delete.
        s.click_row("readme.txt")
        self.dialog(s, "Confirm", lambda: self.desk.keys("Delete"), "No")
        self.report()

    def test_windows_open_wholly_on_the_screen(self):
        a11y = harness.a11y
        s = self.open_session(self.server)
        s.wait_rows(["docs", "readme.txt"])
        for title in [w.name for w in a11y.windows(s.app) if w.name != s.win.name]:
            a11y.press(a11y.window(s.app, title), "Close")
        # The session window small, near the screen's left edge, as the user left it.
        self.desk.xdotool("windowsize", s.x_window(), 640, 480)
        self.desk.xdotool("windowmove", s.x_window(), 50, 40)
        wait_until("the smaller window", lambda: a11y.extents(s.win)[2] == 640)
        a11y.press(s.win, "Search")
        window = a11y.window(s.app, "Search for files...")
        x, y, w, h = a11y.extents(window)
        self.assertTrue(x >= 0 and y >= 0 and x + w <= 1280 and y + h <= 1024,
                        "the search window lies at %d,%d %dx%d" % (x, y, w, h))

    def test_the_launcher_and_the_editor_name_their_controls(self):
        a11y = harness.a11y
        self.desk.reg_set(harness.desktop_module.ROOT_KEY, "clipboardmonitor", 0)
        launcher = self.start("tandrel", [self.desk.program("tandrel")])
        app = a11y.application(launcher)
        connect = a11y.window(app, "Connect")
        self.check(connect)
        panel = a11y.window(app, "Tandrel")
        self.check(panel)
        a11y.press(connect, "Cancel")
        a11y.press(panel, "Settings")
        settings = a11y.window(app, "Settings")
        tabs = a11y.find_all(settings, "tab")
        self.assertGreater(len(tabs), 1)
        for tab in tabs:
            self.desk.click(tab)
            wait_until("the page %r" % tab.name, lambda: a11y.focused(tab), 10)
            self.check(settings)
        a11y.press(settings, "Cancel")
        a11y.press(panel, "Site manager")
        sites = a11y.window(app, "Site manager")
        self.check(sites)
        a11y.press(sites, "Close")
        a11y.press(panel, "About")
        about = a11y.window(app, "About Tandrel")
        self.check(about)

        path = os.path.join(self.desk.home, "notes.txt")
        with open(path, "w") as f:
            f.write("a note\n")
        editor = self.start("tandpeek", [self.desk.program("tandpeek"), path])
        peek = a11y.application(editor)
        self.check(a11y.window(peek, "notes.txt", contains=True))
        self.report()


if __name__ == "__main__":
    harness.main()
