#pragma once
// Where a drag of remote items out of a session window was dropped, and so where they are to
// be downloaded. No desktop tells a drag source the folder under the pointer, so the decision
// is made from what can be learned: the chain of windows under the pointer (their class and
// window type), the folder a target named through the direct-save protocol, and whether the
// drag was cancelled. The decision itself is a plain function of those facts.

#include <QString>
#include <vector>

namespace tandrel::dnd {

// One window of the chain under the pointer.
struct TargetWindow {
    QString instance;     // WM_CLASS, first part ("nautilus")
    QString className;    // WM_CLASS, second part ("org.gnome.Nautilus")
    bool desktop = false; // _NET_WM_WINDOW_TYPE_DESKTOP
    bool dock = false;    // _NET_WM_WINDOW_TYPE_DOCK: a panel or task bar
};

struct DropFacts {
    bool cancelled = false; // Esc, or the drag ended without a release
    // A window of this program (this session or another): its own drop handling decides.
    bool overOwnWindow = false;
    // From the window under the pointer up to its top-level window. Empty when the display
    // server does not tell (Wayland, offscreen).
    std::vector<TargetWindow> chain;
    QString directSaveFolder; // the folder a direct-save target named, "" when none did
};

enum class DropKind {
    Nothing,      // cancelled or dropped on this program: no download, no question
    Download,     // into `folder`
    Taskbar,      // refused with the task bar text
    Unrecognised, // ask the user, showing `chainText`
};

struct DropDecision {
    DropKind kind = DropKind::Nothing;
    QString folder;    // with a trailing "/" for Download
    QString chainText; // "a->b->" for Unrecognised
};

// `desktopFolder` is the user's desktop folder (used for a drop on the desktop window).
DropDecision decideDropTarget(const DropFacts& facts, const QString& desktopFolder);

// True for the file managers whose folder windows take a direct-save drop.
bool isKnownFileManager(const TargetWindow& window);

// "nautilus.org.gnome.Nautilus->" and so on, one entry per window of the chain; "(none)->"
// for an empty chain.
QString chainText(const std::vector<TargetWindow>& chain);

// The user's desktop folder: XDG_DESKTOP_DIR of user-dirs.dirs, else ~/Desktop.
QString desktopFolder();

} // namespace tandrel::dnd
