#!/usr/bin/env python3
"""Fails when a layer of src/ includes one above it.

Usage: check_layers.py [SRC_DIR]   (default: the src/ folder beside this script's folder)

Every file under SRC_DIR belongs to the layer of the longest folder prefix in RULES; a file in
a folder without a rule is itself an error, so a new folder has to be placed before it builds.
Quoted includes are judged by their first path components; an include without a folder names
a file beside the includer (or one generated for the same target) and is always allowed.
Layers that must stay free of Qt are also followed through every quoted include they reach,
so a Qt header that arrives through a shared header counts as well.

Prints one line per offence, "file:line: what", and exits with 1 when there was any.
"""

import pathlib
import re
import sys
from dataclasses import dataclass
from typing import Optional


@dataclass(frozen=True)
class Rule:
    folder: str  # relative to src/, ending in "/"
    allowed: Optional[tuple] = None  # include prefixes the layer may use; None: any ...
    barred: tuple = ()  # ... except these
    qt: bool = True  # False: no <Q...> header, directly or through quoted includes
    engine: Optional[tuple] = None  # the only core/engine/ headers the layer may include


# The session's windows reach their engine through its handle and the command header; the
# rest are plain values they show or hand back. The engine itself, its features and its
# operations stay out of sight.
ENGINE_FOR_WINDOWS = tuple(
    "core/engine/" + name
    for name in (
        "SessionControl.h",
        "SessionCommand.h",
        "CommandText.h",  # callers that still build the text form
        "CommandArgs.h",  # the drag-and-drop format between session windows
        "Listing.h",
        "HiddenItems.h",
        "NameRules.h",
        "ServerCertificate.h",
        "EventValues.h",
        "SessionEvents.h",
        "SessionQuestions.h",
        "threaded/ThreadJob.h",
    )
)


ANY_WINDOW = ("launcher/", "viewer/")

RULES = (
    Rule("platform/", allowed=("platform/",), qt=False),
    Rule("shared/", allowed=("platform/", "shared/")),
    Rule("qtplatform/", allowed=("platform/", "shared/", "qtplatform/")),
    Rule("core/engine/", allowed=("platform/", "shared/", "core/engine/"), qt=False),
    # The session program's windows and its entry point (core/main.cpp).
    Rule("core/", barred=ANY_WINDOW, engine=ENGINE_FOR_WINDOWS),
    # The tip and error-report windows are opened by the session window, never the reverse.
    Rule("core/tips/", barred=ANY_WINDOW + ("core/window/",), engine=ENGINE_FOR_WINDOWS),
    Rule("launcher/", barred=("core/", "viewer/")),
    Rule("viewer/", barred=("core/", "launcher/")),
    Rule("tools/", allowed=("platform/", "shared/", "tools/"), qt=False),
)

SOURCE_SUFFIXES = {".cpp", ".h", ".hpp", ".cc"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def is_qt_header(name: str) -> bool:
    return re.match(r"Q[A-Za-z]", name) is not None


def rule_for(relative: str) -> Optional[Rule]:
    matches = [r for r in RULES if relative.startswith(r.folder)]
    return max(matches, key=lambda r: len(r.folder)) if matches else None


def includes(path: pathlib.Path):
    """(line number, kind, name) for every include line of the file."""
    with open(path, encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if m:
                yield number, m.group(1), m.group(2)


def resolve(src: pathlib.Path, includer: pathlib.Path, name: str) -> Optional[pathlib.Path]:
    """The file a quoted include names inside the tree, or None (generated or outside)."""
    for base in ((includer.parent,) if "/" not in name else (src, includer.parent)):
        candidate = base / name
        if candidate.is_file():
            return candidate
    return None


def layer_allows(rule: Rule, name: str) -> bool:
    if "/" not in name:
        return True
    if rule.engine is not None and name.startswith("core/engine/") and name not in rule.engine:
        return False
    if rule.allowed is not None:
        return name.startswith(rule.allowed)
    return not name.startswith(rule.barred)


def qt_reached(src: pathlib.Path, start: pathlib.Path):
    """The first Qt include reachable from `start` through quoted includes, as
    (chain of include names, file that has it, its line, the Qt header), or None."""
    seen = {start}
    queue = [(start, ())]
    while queue:
        path, chain = queue.pop(0)
        for number, kind, name in includes(path):
            if kind == "<":
                if is_qt_header(name):
                    return chain, path, number, name
                continue
            target = resolve(src, path, name)
            if target is not None and target not in seen:
                seen.add(target)
                queue.append((target, chain + (name,)))
    return None


def check(src: pathlib.Path) -> list:
    src = src.resolve()
    problems = []
    files = sorted(p for p in src.rglob("*") if p.is_file() and p.suffix in SOURCE_SUFFIXES)
    for path in files:
        relative = path.relative_to(src).as_posix()
        shown = "src/" + relative
        rule = rule_for(relative)
        if rule is None:
            problems.append(f"{shown}:1: no layer rule covers this folder")
            continue
        layer = rule.folder.rstrip("/")
        for number, kind, name in includes(path):
            if kind == "<":
                if not rule.qt and is_qt_header(name):
                    problems.append(f"{shown}:{number}: {layer} may not include <{name}>")
                continue
            if not layer_allows(rule, name):
                problems.append(f'{shown}:{number}: {layer} may not include "{name}"')
                continue
            target = resolve(src, path, name)
            found = None if rule.qt or target is None else qt_reached(src, target)
            if found:
                chain, where, line, header = found
                through = " -> ".join((name,) + chain)
                problems.append(
                    f"{shown}:{number}: {layer} reaches <{header}> through {through} "
                    f"(src/{where.relative_to(src).as_posix()}:{line})")
    return problems


def main(argv: list) -> int:
    src = pathlib.Path(argv[1]) if len(argv) > 1 else pathlib.Path(__file__).parent.parent / "src"
    if not src.is_dir():
        print(f"check_layers: no folder {src}", file=sys.stderr)
        return 2
    problems = check(src)
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} include(s) break the layering")
        return 1
    print("Every layer includes only itself and the layers below it")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
