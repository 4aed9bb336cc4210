#!/usr/bin/env python3
"""The layer check on small made-up trees: what it lets through, what it reports, and that a
report names the offending file and line."""

import importlib.util
import pathlib
import sys
import tempfile
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check_layers.py"
found = importlib.util.spec_from_file_location("check_layers", SCRIPT)
check_layers = importlib.util.module_from_spec(found)
found.loader.exec_module(check_layers)

# Headers every case's tree has, below the file the case adds.
BASE_TREE = {
    "platform/net/Socket.h": "#pragma once\n#include <string>\n",
    "shared/Plain.h": '#pragma once\n#include "platform/net/Socket.h"\n',
    "shared/Dates.h": "#pragma once\n// dates\n#include <QDateTime>\n",
    "shared/Outer.h": '#pragma once\n#include "shared/Inner.h"\n',
    "shared/Inner.h": "#pragma once\n\n\n#include <QStringList>\n",
    "qtplatform/Port.h": "#pragma once\n#include <QObject>\n",
    "core/engine/Thread.h": '#pragma once\n#include "shared/Plain.h"\n',
    "core/engine/SessionControl.h": '#pragma once\n#include "core/engine/Thread.h"\n',
    "core/window/Form.h": "#pragma once\n#include <QMainWindow>\n",
    "launcher/Tray.h": "#pragma once\n#include <QSystemTrayIcon>\n",
}

# (file the case adds, its include line, None when allowed, else a part of the one report)
CASES = [
    ("core/engine/Ops.cpp", '#include "shared/Plain.h"', None),
    ("core/engine/Ops.cpp", '#include "core/window/Form.h"', 'may not include "core/window/Form.h"'),
    ("core/engine/Ops.cpp", '#include "qtplatform/Port.h"', 'may not include "qtplatform/Port.h"'),
    ("core/engine/Ops.cpp", "#include <QString>", "may not include <QString>"),
    ("core/engine/Ops.cpp", '#include "shared/Dates.h"',
     "reaches <QDateTime> through shared/Dates.h (src/shared/Dates.h:3)"),
    ("core/engine/Ops.cpp", '#include "shared/Outer.h"',
     "reaches <QStringList> through shared/Outer.h -> shared/Inner.h (src/shared/Inner.h:4)"),
    ("core/engine/Ops.h", '#  include "launcher/Tray.h"', 'may not include "launcher/Tray.h"'),
    ("platform/fs/Files.cpp", '#include "shared/Plain.h"', 'may not include "shared/Plain.h"'),
    ("platform/fs/Files.cpp", "#include <QFile>", "may not include <QFile>"),
    ("shared/Helpers.cpp", '#include "shared/Dates.h"', None),
    ("shared/Helpers.cpp", '#include "qtplatform/Port.h"', 'may not include "qtplatform/Port.h"'),
    ("shared/Helpers.cpp", '#include "core/engine/Thread.h"',
     'may not include "core/engine/Thread.h"'),
    ("qtplatform/Sock.cpp", '#include "shared/Dates.h"', None),
    ("qtplatform/Sock.cpp", '#include "core/window/Form.h"', 'may not include "core/window/Form.h"'),
    ("core/window/List.cpp", '#include "core/engine/SessionControl.h"', None),
    ("core/window/List.cpp", '#include "core/engine/Thread.h"', 'may not include "core/engine/Thread.h"'),
    ("core/dialogs/Ask.cpp", '#include "core/engine/ops/Delete.h"',
     'may not include "core/engine/ops/Delete.h"'),
    ("core/window/List.cpp", '#include "qtplatform/Port.h"', None),
    ("core/window/List.cpp", '#include "launcher/Tray.h"', 'may not include "launcher/Tray.h"'),
    ("core/dialogs/Ask.cpp", '#include "viewer/Editor.h"', 'may not include "viewer/Editor.h"'),
    ("core/tips/Tip.cpp", '#include "qtplatform/Port.h"', None),
    ("core/tips/Tip.cpp", '#include "core/window/Form.h"', 'may not include "core/window/Form.h"'),
    ("core/window/List.cpp", '#include "core/tips/Tip.h"', None),
    ("core/main.cpp", '#include "launcher/Tray.h"', 'may not include "launcher/Tray.h"'),
    ("launcher/Form.cpp", '#include "ui_Form.h"', None),
    ("launcher/Form.cpp", '#include "qtplatform/Port.h"', None),
    ("launcher/Form.cpp", '#include "core/engine/Thread.h"', 'may not include "core/engine/Thread.h"'),
    ("tools/setup/main.cpp", '#include "shared/Plain.h"', None),
    ("tools/setup/main.cpp", '#include "DesktopFiles.h"', None),
    ("tools/setup/main.cpp", '#include "qtplatform/Port.h"', 'may not include "qtplatform/Port.h"'),
    ("tools/reg/main.cpp", '#include "shared/Dates.h"', "reaches <QDateTime> through"),
    ("gadgets/Thing.cpp", "#include <string>", "no layer rule covers this folder"),
]


class LayerCheck(unittest.TestCase):
    def run_case(self, added, line):
        with tempfile.TemporaryDirectory() as tmp:
            src = pathlib.Path(tmp) / "src"
            for name, text in {**BASE_TREE, added: f"// one\n// two\n{line}\n"}.items():
                (src / name).parent.mkdir(parents=True, exist_ok=True)
                (src / name).write_text(text)
            return check_layers.check(src)

    def test_cases(self):
        for added, line, report in CASES:
            with self.subTest(file=added, line=line):
                problems = self.run_case(added, line)
                if report is None:
                    self.assertEqual(problems, [])
                    continue
                self.assertEqual(len(problems), 1, problems)
                # The folder-less file has no offending line; every other names line 3.
                where = f"src/{added}:" + ("1" if "no layer rule" in report else "3") + ":"
                self.assertTrue(problems[0].startswith(where), problems[0])
                self.assertIn(report, problems[0])

    def test_exit_code_and_output(self):
        with tempfile.TemporaryDirectory() as tmp:
            src = pathlib.Path(tmp) / "src"
            (src / "platform").mkdir(parents=True)
            (src / "platform" / "A.h").write_text('#include "core/window/Form.h"\n')
            self.assertEqual(check_layers.main(["check_layers.py", str(src)]), 1)
            (src / "platform" / "A.h").write_text("#include <string>\n")
            self.assertEqual(check_layers.main(["check_layers.py", str(src)]), 0)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=1)
