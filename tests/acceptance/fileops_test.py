#!/usr/bin/python3
"""Renaming, deleting and making a folder on a production server (vsftpd), as a user does:
the keys F2 and Delete, the question before a delete, the New menu."""

import harness
from harness import AcceptanceTest, wait_until


class FileOperations(AcceptanceTest):
    def test_rename_delete_and_new_folder(self):
        a11y = harness.a11y
        self.no_tips()
        server = self.desk.vsftpd()
        server.write("report.txt", "numbers\n")
        server.write("old.txt", "stale\n")
        s = self.open_session(server)
        s.wait_rows(["old.txt", "report.txt"])
        s.activate()

        # F2 edits the name in place; Enter sends it.
        s.click_row("report.txt")
        self.desk.keys("F2", "ctrl+a")
        self.desk.type("summary.txt")
        self.desk.keys("Return")
        wait_until("the rename on the server",
                   lambda: server.exists("summary.txt") and not server.exists("report.txt"))
        s.wait_rows(["old.txt", "summary.txt"])
        self.assertEqual(server.read("summary.txt"), b"numbers\n")

        # Delete asks first, naming the file; No keeps it, Yes deletes it.
        s.click_row("old.txt")
        self.desk.keys("Delete")
        box = a11y.window(s.app, "Confirm")
        a11y.says(box, "Are you sure that you want to delete  'old.txt'?")
        a11y.press(box, "No", contains=True)
        a11y.window_gone(s.app, "Confirm")
        self.assertTrue(server.exists("old.txt"))
        s.click_row("old.txt")
        self.desk.keys("Delete")
        box = a11y.window(s.app, "Confirm")
        a11y.press(box, "Yes", contains=True)
        wait_until("the delete on the server", lambda: not server.exists("old.txt"))
        s.wait_rows(["summary.txt"])

        # File > New > Folder makes "New Folder" and lets the user name it at once.
        s.menu("File", "New", "Folder")
        s.wait_rows(["New Folder", "summary.txt"])
        self.desk.keys("ctrl+a")
        self.desk.type("letters")
        self.desk.keys("Return")
        wait_until("the new folder on the server",
                   lambda: server.exists("letters") and not server.exists("New Folder"))
        s.wait_rows(["letters", "summary.txt"])


if __name__ == "__main__":
    harness.main()
