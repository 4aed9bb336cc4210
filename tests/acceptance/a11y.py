"""Finding and using the programs' windows and controls the way a screen reader does: through the
desktop's accessibility bus, by role and name. Import only after Desktop.start() (the library
reads the bus address on import)."""

import time

import pyatspi
from gi.repository import Atspi, GLib

from desktop import wait_until

ROLES = {
    "frame": pyatspi.ROLE_FRAME,
    "dialog": pyatspi.ROLE_DIALOG,
    "window": pyatspi.ROLE_WINDOW,
    "alert": pyatspi.ROLE_ALERT,
    "button": pyatspi.ROLE_PUSH_BUTTON,
    "toggle": pyatspi.ROLE_TOGGLE_BUTTON,
    "check": pyatspi.ROLE_CHECK_BOX,
    "radio": pyatspi.ROLE_RADIO_BUTTON,
    "menu": pyatspi.ROLE_MENU,
    "menubar": pyatspi.ROLE_MENU_BAR,
    "menuitem": pyatspi.ROLE_MENU_ITEM,
    "checkmenuitem": pyatspi.ROLE_CHECK_MENU_ITEM,
    "radiomenuitem": pyatspi.ROLE_RADIO_MENU_ITEM,
    "text": pyatspi.ROLE_TEXT,
    "entry": pyatspi.ROLE_ENTRY,
    "password": pyatspi.ROLE_PASSWORD_TEXT,
    "label": pyatspi.ROLE_LABEL,
    "list": pyatspi.ROLE_LIST,
    "listitem": pyatspi.ROLE_LIST_ITEM,
    "table": pyatspi.ROLE_TABLE,
    "cell": pyatspi.ROLE_TABLE_CELL,
    "tree": pyatspi.ROLE_TREE,
    "treeitem": pyatspi.ROLE_TREE_ITEM,
    "treetable": pyatspi.ROLE_TREE_TABLE,
    "combo": pyatspi.ROLE_COMBO_BOX,
    "spin": pyatspi.ROLE_SPIN_BUTTON,
    "statusbar": pyatspi.ROLE_STATUS_BAR,
    "progress": pyatspi.ROLE_PROGRESS_BAR,
    "toolbar": pyatspi.ROLE_TOOL_BAR,
    "tab": pyatspi.ROLE_PAGE_TAB,
}

WINDOW_ROLES = (pyatspi.ROLE_FRAME, pyatspi.ROLE_DIALOG, pyatspi.ROLE_WINDOW,
                pyatspi.ROLE_ALERT, pyatspi.ROLE_FILE_CHOOSER)


def role_of(name_or_role):
    return ROLES[name_or_role] if isinstance(name_or_role, str) else name_or_role


def applications(pid=None):
    desktop = pyatspi.Registry.getDesktop(0)
    found = []
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is None:
            continue
        try:
            if pid is None or app.get_process_id() == pid:
                found.append(app)
        except Exception:
            continue
    return found


def application(proc, timeout=30):
    """The accessible application of a started process."""
    def find():
        apps = applications(proc.pid)
        if proc.poll() is not None:
            raise AssertionError("%s ended (%s)" % (proc.args, proc.returncode))
        return apps[0] if apps else None
    return wait_until("the accessible application of %s" % (proc.args,), find, timeout)


def children(acc):
    out = []
    try:
        count = acc.childCount
    except Exception:
        return out
    for i in range(count):
        try:
            child = acc.getChildAtIndex(i)
        except Exception:
            child = None
        if child is not None:
            out.append(child)
    return out


def showing(acc):
    try:
        return acc.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def walk(acc, depth=0, limit=40, visible_only=True):
    """Every descendant of acc (not acc itself), depth first; list and table cells are skipped
    past the first few, since a long listing has thousands."""
    if depth > limit:
        return
    kids = children(acc)
    role = acc.getRole()
    if role in (pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_LIST,
                pyatspi.ROLE_TREE) and len(kids) > 60:
        kids = kids[:60]
    for child in kids:
        if visible_only and not showing(child):
            continue
        yield child
        yield from walk(child, depth + 1, limit, visible_only)


def _matches(acc, role, name, contains):
    try:
        if role is not None and acc.getRole() != role:
            return False
        if name is None:
            return True
        text = acc.name or ""
        return (name in text) if contains else (text == name)
    except Exception:
        return False


def find_all(root, role=None, name=None, contains=False, visible_only=True):
    role = role_of(role) if role is not None else None
    return [a for a in walk(root, visible_only=visible_only) if _matches(a, role, name, contains)]


def find(root, role=None, name=None, contains=False, timeout=20, visible_only=True):
    """Waits for one control below root with that role and name (exact, or a part of it)."""
    def look():
        hits = find_all(root, role, name, contains, visible_only)
        return hits[0] if hits else None
    return wait_until("%s %r below %r" % (role, name, _label(root)), look, timeout)


def absent(root, role=None, name=None, contains=False, timeout=20):
    wait_until("%s %r to go" % (role, name),
               lambda: not find_all(root, role, name, contains), timeout)


def windows(app):
    """The shown top-level windows of app (a plain top-level widget reads as a filler)."""
    return [w for w in children(app) if showing(w)]


def window(app, name=None, contains=False, role=None, timeout=30):
    """Waits for a shown top-level window (frame, dialog, message box) of app."""
    want = role_of(role) if role is not None else None

    def look():
        for w in windows(app):
            if want is not None and w.getRole() != want:
                continue
            if name is None or (name in (w.name or "") if contains else w.name == name):
                return w
        return None
    return wait_until("window %r of %s (shown: %s)" % (name, _label(app), _window_names(app)),
                      look, timeout)


def _window_names(app):
    try:
        return [w.name for w in windows(app)]
    except Exception:
        return "?"


def window_gone(app, name, timeout=30):
    wait_until("window %r to close" % name,
               lambda: all(w.name != name for w in windows(app)), timeout)


def _label(acc):
    try:
        return "%s %r" % (acc.getRoleName(), acc.name)
    except Exception:
        return "?"


def text_of(acc):
    """The text a screen reader reads for a control: its text contents, else its name."""
    try:
        t = acc.queryText()
        return t.getText(0, t.characterCount)
    except NotImplementedError:
        return acc.name or ""


def texts(root):
    """Every label's, text's and cell's text below root, for checks of what a window says."""
    out = []
    for a in walk(root):
        try:
            role = a.getRole()
        except Exception:
            continue
        if role in (pyatspi.ROLE_LABEL, pyatspi.ROLE_TEXT, pyatspi.ROLE_STATIC,
                    pyatspi.ROLE_PARAGRAPH, pyatspi.ROLE_STATUS_BAR,
                    pyatspi.ROLE_TABLE_CELL, pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_TREE_ITEM):
            out.append(text_of(a))
            if a.name and a.name not in out[-1]:
                out.append(a.name)
    return out


def says(root, text, timeout=20):
    """Waits until some text below root contains `text`."""
    return wait_until("%r in %s" % (text, _label(root)),
                      lambda: any(text in t for t in texts(root)), timeout)


def act(acc, action=None):
    """Performs the control's action ("Press", "Toggle", "SetFocus"...; the first by default)."""
    a = acc.queryAction()
    names = [a.getName(i) for i in range(a.nActions)]
    if action is None:
        index = 0
    else:
        lowered = [n.lower() for n in names]
        index = lowered.index(action.lower())
    # A control that opens a modal dialog answers only when the dialog closes: wait briefly
    # for the answer, and take silence as the dialog being open.
    Atspi.set_timeout(3000, -1)
    try:
        done = a.doAction(index)
    except GLib.Error as e:
        if "reply" not in str(e).lower():
            raise
        done = True
    finally:
        Atspi.set_timeout(-1, -1)
    if not done:
        raise AssertionError("%s refused %r (has %s)" % (_label(acc), action, names))


def press(root, name, role="button", timeout=20, contains=False):
    button = find(root, role, name, contains=contains, timeout=timeout)
    wait_until("%r to be enabled" % name, lambda: enabled(button), timeout)
    act(button)
    return button


def enabled(acc):
    try:
        s = acc.getState()
        return s.contains(pyatspi.STATE_ENABLED) or s.contains(pyatspi.STATE_SENSITIVE)
    except Exception:
        return False


def checked(acc):
    return acc.getState().contains(pyatspi.STATE_CHECKED)


def focused(acc):
    return acc.getState().contains(pyatspi.STATE_FOCUSED)


def focus(acc):
    acc.queryComponent().grabFocus()


def set_text(acc, text):
    """Replaces a text field's contents, as typing would (the field's change signals run)."""
    acc.queryEditableText().setTextContents(text)


def center(acc):
    e = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return e.x + e.width // 2, e.y + e.height // 2


def extents(acc):
    e = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return e.x, e.y, e.width, e.height


def selected(acc):
    return acc.getState().contains(pyatspi.STATE_SELECTED)


def dump(root, depth=0, limit=12):
    """The tree as indented text, for a failure message or while writing a test."""
    lines = []

    def rec(a, d):
        if d > limit:
            return
        try:
            lines.append("%s%s %r%s" % ("  " * d, a.getRoleName(), a.name,
                                        "" if showing(a) else " (hidden)"))
        except Exception:
            return
        for c in children(a)[:40]:
            rec(c, d + 1)
    rec(root, depth)
    return "\n".join(lines)


def pause(seconds):
    """A short settle time after a real input event (never used to wait for results)."""
    time.sleep(seconds)
