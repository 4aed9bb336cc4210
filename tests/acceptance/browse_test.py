#!/usr/bin/python3
"""Logging in and finding one's way with the keyboard alone."""


import harness
from harness import AcceptanceTest


class Browse(AcceptanceTest):
    def setUp(self):
        super().setUp()
        self.no_tips()
        self.server = self.desk.pyftpd()
        self.server.write("docs/manual.txt", "the manual\n")
        self.server.write("docs/old/changes.txt", "old changes\n")
        self.server.write("readme.txt", "read me\n")
        self.server.write("pictures/.keep", "")

    def test_log_in_and_walk_the_tree_with_the_keys(self):
        a11y = harness.a11y
        s = self.open_session(self.server)
        s.wait_rows(["docs", "pictures", "readme.txt"])
        self.assertIn("test@127.0.0.1", s.win.name)
        a11y.says(s.win, "3 objects")

        s.activate()
        s.click_row("readme.txt")
        # Type-ahead picks the folder, Enter opens it.
        self.desk.type("d")
        self.desk.keys("Return")
        s.wait_rows(["manual.txt", "old"])
        s.wait_address("/docs/")
        self.desk.keys("Home", "Return")  # folders come first
        s.wait_rows(["changes.txt"])
        s.wait_address("/docs/old/")
        # Backspace goes back the way it came, one folder at a time.
        self.desk.keys("BackSpace")
        s.wait_rows(["manual.txt", "old"])
        self.desk.keys("BackSpace")
        s.wait_rows(["docs", "pictures", "readme.txt"])
        s.wait_address("/")

        # F5 shows what changed on the server meanwhile.
        self.server.write("news.txt", "fresh\n")
        self.desk.keys("F5")
        s.wait_rows(["docs", "news.txt", "pictures", "readme.txt"])

        # The Up button of the toolbar, found by its name.
        self.desk.type("d")
        self.desk.keys("Return")
        s.wait_address("/docs/")
        a11y.press(s.win, "Up")
        s.wait_address("/")

    def test_enter_in_the_address_box_goes_there(self):
        s = self.open_session(self.server)
        s.wait_rows(["docs", "pictures", "readme.txt"])
        s.activate()
        s.focus_address()
        self.desk.keys("ctrl+a")
        self.desk.type("/docs/old/")
        self.desk.keys("Return")
        s.wait_rows(["changes.txt"], timeout=8)

    def test_type_ahead_matches_the_whole_prefix(self):
        for i in range(1, 40):
            self.server.write("many/file%03d.txt" % i, "")
        s = self.open_session(self.server, "/many/")
        s.wait_rows(["file%03d.txt" % i for i in range(1, 40)])
        s.activate()
        # The list keeps the server's order: click the top row (one in view) and type the
        # whole name of the bottom one, which shares its first six letters with every row.
        shown = s.rows()
        s.click_row(shown[0])
        target = shown[-1]
        self.desk.type(target[:len("file000")])
        harness.wait_until(target + " to be selected",
                           lambda: s.selected_rows() == [target], timeout=8)


if __name__ == "__main__":
    harness.main()
