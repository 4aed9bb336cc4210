#!/usr/bin/python3
"""Searching the server for files by a part of their name, from the toolbar's Search."""


import harness
from harness import AcceptanceTest, table_rows, wait_until


class Search(AcceptanceTest):
    def setUp(self):
        super().setUp()
        self.no_tips()
        self.server = self.desk.pyftpd()
        self.server.write("reports/2024/Annual-Report.txt", "a\n")
        self.server.write("reports/summary.txt", "b\n")
        self.server.write("old report.doc", "c\n")
        self.server.write("notes.txt", "d\n")
        # Folders are found too.
        self.want = [("Annual-Report.txt", "/reports/2024/"), ("old report.doc", "/"),
                     ("reports", "/")]

    def results(self, window):
        rows = table_rows(harness.a11y.find(window, "tree", "Results"), 5)
        return sorted((r[0], r[4]) for r in rows)

    def test_search_finds_names_in_every_folder(self):
        a11y = harness.a11y
        s = self.open_session(self.server)
        s.wait_rows(["notes.txt", "old report.doc", "reports"])
        a11y.press(s.win, "Search")
        window = a11y.window(s.app, "Search for files...")
        self.assertEqual(a11y.text_of(a11y.find(window, "text", "Start folder")), "/")
        a11y.set_text(a11y.find(window, "text", "All or part of the file name"), "REPORT")
        a11y.press(window, "Search")
        done = a11y.window(s.app, "Information")
        a11y.says(done, "Search completed!")
        a11y.press(done, "OK", contains=True)
        wait_until("the results %s (shows %s)" % (self.want, self.results(window)),
                   lambda: self.results(window) == self.want)
        a11y.says(window, "3 objects found")
        a11y.press(window, "Close")
        a11y.window_gone(s.app, "Search for files...")

    def test_enter_searches_and_escape_closes(self):
        a11y = harness.a11y
        s = self.open_session(self.server)
        s.wait_rows(["notes.txt", "old report.doc", "reports"])
        a11y.press(s.win, "Search")
        window = a11y.window(s.app, "Search for files...")
        # Without a window manager nothing raises a window on a click: move the session
        # window off the search window, then click into the name box as a user would.
        self.desk.xdotool("windowmove", s.x_window(), "640", "520")
        s.focus_window("Search for files...")
        name = a11y.find(window, "text", "All or part of the file name")
        self.desk.click(name)
        wait_until("the name box to have the keyboard", lambda: a11y.focused(name), 10)
        self.desk.type("report")
        self.desk.keys("Return")
        done = a11y.window(s.app, "Information", timeout=10)
        a11y.press(done, "OK", contains=True)
        # A press is an animated click that lands a moment later; keys sent while the box is
        # still up go nowhere, since it blocks the window beneath.
        a11y.window_gone(s.app, "Information")
        wait_until("the results", lambda: self.results(window) == self.want)
        s.focus_window("Search for files...")
        self.desk.keys("Escape")
        a11y.window_gone(s.app, "Search for files...", timeout=10)


if __name__ == "__main__":
    harness.main()
