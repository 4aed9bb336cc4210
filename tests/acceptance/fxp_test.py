#!/usr/bin/python3
"""A server-to-server copy: the user drags files from one session window onto another's."""

import harness
from harness import AcceptanceTest, wait_until


class ServerToServer(AcceptanceTest):
    def test_drag_between_two_sessions_copies_server_to_server(self):
        a11y = harness.a11y
        self.no_tips()
        source = self.desk.pyftpd("source")
        target = self.desk.pyftpd("target")
        data = bytes(range(256)) * 2000
        source.write("out/photo.raw", data)
        source.write("out/caption.txt", "a caption\n")
        target.write("in/.keep", "")
        a = self.open_session(source, "/out/", name="core-source")
        a.wait_rows(["caption.txt", "photo.raw"])
        b = self.open_session(target, "/in/", name="core-target")
        b.wait_rows([".keep"])
        # Side by side, as a user would place them.
        self.desk.xdotool("windowmove", a.x_window(), 0, 0)
        self.desk.xdotool("windowmove", b.x_window(), 650, 0)
        wait_until("the windows side by side",
                   lambda: a11y.extents(b.file_list())[0] >= 650
                   and a11y.extents(a.file_list())[0] < 640)
        a.activate()
        a.click_row("caption.txt")
        a.click_row("photo.raw", holding="ctrl")
        wait_until("two rows selected",
                   lambda: sorted(a.selected_rows()) == ["caption.txt", "photo.raw"])
        x0, y0 = a11y.center(a.row("photo.raw"))
        x1, y1, w1, h1 = a11y.extents(b.file_list())
        self.desk.drag((x0, y0), (x1 + w1 // 2, y1 + h1 // 2))

        wait_until("both files on the target",
                   lambda: target.exists("in/photo.raw") and target.exists("in/caption.txt")
                   and target.read("in/photo.raw") == data
                   and target.read("in/caption.txt") == b"a caption\n", 60)
        b.wait_rows([".keep", "caption.txt", "photo.raw"], timeout=30)
        # Nothing went through this machine: the source sent, the target stored.
        self.assertIn("RETR", source.log())
        self.assertIn("STOR", target.log())


if __name__ == "__main__":
    harness.main()
