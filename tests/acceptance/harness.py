"""The base of every acceptance test file: one private desktop per file (see desktop.py), the
installed programs found through TANDREL_STAGE, and helpers for the session window.

Run a file alone with:  TANDREL_STAGE=build/acceptance-stage /usr/bin/python3 tests/acceptance/X.py
TANDREL_ACCEPTANCE_KEEP=1 keeps the desktop's folder (logs, screenshots) for a look afterwards.
"""

import atexit
import os
import sys
import unittest
import warnings

# pyatspi calls a few functions its library has since renamed; the messages say nothing here.
warnings.filterwarnings("ignore", category=DeprecationWarning)

import desktop as desktop_module
from desktop import Desktop, SKIP, missing_tools, wait_until

a11y = None  # imported once the desktop's bus is up


_shared_desk = None


class AcceptanceTest(unittest.TestCase):
    """One desktop for the whole file; each test gets fresh settings through setUp()."""

    desk = None

    @classmethod
    def setUpClass(cls):
        global a11y
        stage = os.environ.get("TANDREL_STAGE")
        if not stage or not os.path.isdir(os.path.join(stage, "bin")):
            raise RuntimeError("TANDREL_STAGE must name the installed suite (has bin/)")
        global _shared_desk
        if _shared_desk is not None:
            # The accessibility library keeps its first bus for the life of the process, so
            # every class of a file works on the file's one desktop.
            cls.desk = _shared_desk
            cls.a11y = a11y
            return
        cls.desk = Desktop(stage, cls.__name__).start()
        try:
            import a11y as module
            a11y = module
            cls.a11y = module
            cls.desk.setup_settings("--quiet", "--update-server", "")
        except BaseException:
            cls.desk.close()
            raise
        _shared_desk = cls.desk
        atexit.register(cls.desk.close)

    def setUp(self):
        self.started = []
        self.sessions = []
        self.addCleanup(self._stop_programs)

    def _stop_programs(self):
        if self._failed():
            # What the screen and the sessions said, for whoever reads the failure.
            print("\nscreenshot: " + self.desk.screenshot(self._testMethodName),
                  file=sys.stderr)
            for session in self.sessions:
                try:
                    print("message pane of %s:\n%s" % (session.win.name,
                                                        session.pane_text()[-2000:]),
                          file=sys.stderr)
                except Exception as e:
                    print("message pane unreadable: %r" % (e,), file=sys.stderr)
            self.desk.keep = True
        for proc in reversed(self.started):
            desktop_module._stop_group(proc)
            if proc in self.desk.groups:
                self.desk.groups.remove(proc)

    def _failed(self):
        result = getattr(self._outcome, "result", None)
        if result is None:
            return False
        return any(test is self for test, _ in result.failures + result.errors)

    # -- programs -----------------------------------------------------------------------------

    def start(self, name, argv):
        proc = self.desk.spawn(name, argv)
        self.started.append(proc)
        return proc

    def open_session(self, server, folder=None, name="core"):
        """Starts a session on `server` and waits until its window lists `folder`."""
        proc = self.desk.open_session(server, folder, name=name)
        self.started.append(proc)
        app = a11y.application(proc)
        win = a11y.window(app, role="frame", timeout=30)
        session = SessionWindow(self, proc, app, win)
        self.sessions.append(session)
        session.wait_logged_in()
        return session

    def no_tips(self):
        self.desk.reg_set(desktop_module.ROOT_KEY, "showTipOfTheDay", 0)


def table_rows(table, columns=1):
    """A list or table's rows as tuples of their first `columns` cells' texts."""
    t = table.queryTable()
    out = []
    for r in range(t.nRows):
        cells = [t.getAccessibleAt(r, c) for c in range(columns)]
        out.append(tuple(a11y.text_of(c) if c is not None else "" for c in cells))
    return out


class SessionWindow:
    """A session program's main window and the few controls every test uses."""

    def __init__(self, test, proc, app, win):
        self.test = test
        self.proc = proc
        self.app = app
        self.win = win

    def file_list(self):
        return a11y.find(self.win, "tree", "Files", timeout=20)

    def address(self):
        """The address box (an editable combo box) and the text field inside it."""
        bar = a11y.find(self.win, "toolbar", "Address bar", timeout=20)
        return a11y.find(bar, "combo", None, timeout=5)

    def address_text(self):
        edits = [c for c in a11y.children(self.address()) if c.getRole() == a11y.ROLES["text"]]
        return a11y.text_of(edits[0]) if edits else self.address().name

    def wait_address(self, path, timeout=20):
        wait_until("the address box to say %r (says %r)" % (path, self._addr()),
                   lambda: self.address_text() == path, timeout)

    def _addr(self):
        try:
            return self.address_text()
        except Exception:
            return None

    def focus_address(self):
        edits = [c for c in a11y.children(self.address()) if c.getRole() == a11y.ROLES["text"]]
        a11y.focus(edits[0] if edits else self.address())

    def pane(self):
        return a11y.find(self.win, "text", "FTP messages", timeout=20)

    def pane_text(self):
        return a11y.text_of(self.pane())

    def wait_pane(self, text, timeout=30):
        return wait_until("%r in the message pane (it says:\n%s)" % (text, self._pane_tail()),
                          lambda: text in self.pane_text(), timeout)

    def _pane_tail(self):
        try:
            return self.pane_text()[-1500:]
        except Exception as e:
            return "(unreadable: %r)" % e

    def wait_logged_in(self, timeout=40):
        # FTP asks the server where it is; SFTP names the login folder as it opens.
        wait_until("the login", lambda: any(w in self.pane_text() for w in ("PWD", "SFTP version")),
                   timeout)
        wait_until("the list after the login", lambda: self.rows() is not None, timeout)

    def rows(self):
        """The names in the file list, in the order shown."""
        table = self.file_list()
        out = []
        try:
            t = table.queryTable()
            for r in range(t.nRows):
                cell = t.getAccessibleAt(r, 0)
                out.append(a11y.text_of(cell) if cell is not None else "")
        except NotImplementedError:
            out = [a11y.text_of(c) for c in a11y.children(table)]
        return out

    def selected_rows(self):
        table = self.file_list()
        t = table.queryTable()
        out = []
        for r in range(t.nRows):
            cell = t.getAccessibleAt(r, 0)
            if cell is not None and a11y.selected(cell):
                out.append(a11y.text_of(cell))
        return out

    def wait_rows(self, want, timeout=20):
        """Waits until the list shows exactly the names `want` (any order)."""
        want = sorted(want)
        return wait_until("the list to show %s (shows %s)" % (want, self._rows_or_none()),
                          lambda: sorted(self.rows()) == want, timeout)

    def _rows_or_none(self):
        try:
            return self.rows()
        except Exception:
            return None

    def menu(self, *path):
        """Chooses a main-menu item: menu(\"&File\", \"Rename\") (mnemonics optional)."""
        bar = a11y.find(self.win, "menubar", None)
        node = bar
        for i, name in enumerate(path):
            item = self._menu_child(node, name)
            if i + 1 < len(path):
                a11y.act(item)  # opens the sub-menu so that its items get their state
                node = item
            else:
                self.test.desk.keys("Escape")
                if len(path) > 2:
                    self.test.desk.keys("Escape")
                a11y.act(item)
        return node

    def _menu_child(self, node, name):
        def look():
            for c in a11y.walk(node, visible_only=False):
                try:
                    if c.getRole() in (a11y.pyatspi.ROLE_MENU, a11y.pyatspi.ROLE_MENU_ITEM,
                                       a11y.pyatspi.ROLE_CHECK_MENU_ITEM,
                                       a11y.pyatspi.ROLE_RADIO_MENU_ITEM) \
                            and c.name.replace("&", "") == name.replace("&", ""):
                        return c
                except Exception:
                    continue
            return None
        return wait_until("menu item %r" % name, look, 10)

    def row(self, name):
        """The file list's cell that shows `name` in its Name column."""
        t = self.file_list().queryTable()
        for r in range(t.nRows):
            cell = t.getAccessibleAt(r, 0)
            if cell is not None and a11y.text_of(cell) == name:
                return cell
        raise AssertionError("no row %r (rows: %s)" % (name, self.rows()))

    def click_row(self, name, button=1, double=False, holding=None):
        """Clicks a row of the file list with the mouse (this also gives the list the keys)."""
        self.test.desk.click(self.row(name), button=button, double=double, holding=holding)

    def choose_path(self, title, path):
        """Answers the file dialog `title` by typing a path into it, as a user may."""
        dialog = a11y.window(self.app, title, timeout=20)
        field = None
        for label in ("Directory:", "File name:"):
            hits = a11y.find_all(dialog, "text", label)
            if hits:
                field = hits[0]
                break
        self.test.assertIsNotNone(field, "no path field in %r" % title)
        a11y.set_text(field, path)
        for button in ("Choose", "Open", "Save"):
            hits = [b for b in a11y.find_all(dialog, "button", button) if a11y.enabled(b)]
            if hits:
                a11y.act(hits[0])
                break
        else:
            self.test.fail("no button to accept %r" % title)
        a11y.window_gone(self.app, title)

    def activate(self):
        """Raises the window and gives it the keyboard, as a click on its title would."""
        # The test's X server has no window manager: focus and raise are asked of X itself.
        wid = self.x_window()
        self.test.desk.xdotool("windowraise", wid)
        self.test.desk.xdotool("windowfocus", "--sync", wid)

    def focus_window(self, title):
        """Gives the keyboard to this program's window of that title."""
        self.test.desk.focus_window(self.proc.pid, title)

    def x_window(self):
        out = self.test.desk.run(["/usr/bin/xdotool", "search", "--pid", str(self.proc.pid),
                                  "--onlyvisible", "--name", self.win.name or "."])
        return out.stdout.split()[0]


def main():
    """Runs the file's tests; reports "skipped" to ctest when this machine cannot run them."""
    missing = missing_tools()
    if missing:
        print("skipped: missing " + ", ".join(missing), file=sys.stderr)
        sys.exit(SKIP)
    # warnings=False: keep the filter above (unittest would show every warning again).
    unittest.main(verbosity=2, warnings=False)
