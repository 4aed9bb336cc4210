/*
 * Asks the X server, through the XCB connection Qt already holds, what lies under the pointer when
 * a drag ends, and carries the drag source's side of the direct-save exchange. pointerFacts()
 * walks from the root down through the child under the pointer, then describes each window by its
 * WM_CLASS and window-type atoms. offerDirectSave() has to run before directSaveFolder(): it
 * stores the drag-selection owner in directSaveWindow, and the folder is later read back from that
 * window. Without an X11 connection every call returns an empty or false answer.
 */
#include "qtplatform/dnd/X11Pointer.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QUrl>
#include <QWindow>
#include <cstring>
#include <memory>
#include <set>
#include <unistd.h>
#include <xcb/xcb.h>

namespace tandrel::dnd {

namespace {

xcb_connection_t* connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// XCB replies are allocated with malloc, so the wrapper releases them with free on every return
// path.
template <class T> using Reply = std::unique_ptr<T, decltype(&free)>;

// only_if_exists is 0, so the server creates an atom it does not know yet; NONE comes back only
// when the request fails.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    Reply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name),
                              nullptr),
        free);
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The length is counted in 32-bit units, so at most 16384 bytes are read; format 0 means the
// property is absent or of another type, giving an empty array.
QByteArray property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t prop, xcb_atom_t type) {
    Reply<xcb_get_property_reply_t> r(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, prop, type, 0, 4096), nullptr), free);
    if (!r || r->format == 0)
        return {};
    return QByteArray(static_cast<const char*>(xcb_get_property_value(r.get())),
                      xcb_get_property_value_length(r.get()));
}

TargetWindow describe(xcb_connection_t* c, xcb_window_t w, xcb_atom_t windowType,
                      xcb_atom_t desktop, xcb_atom_t dock) {
    TargetWindow t;
    // WM_CLASS: instance NUL class NUL.
    const QList<QByteArray> parts = property(c, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).split('\0');
    if (!parts.isEmpty())
        t.instance = QString::fromLocal8Bit(parts.value(0));
    t.className = QString::fromLocal8Bit(parts.value(1));
    const QByteArray types = property(c, w, windowType, XCB_ATOM_ATOM);
    // The type property is a list of 32-bit atoms: 8 bytes give two atoms, and a trailing piece
    // shorter than 4 bytes is skipped; memcpy avoids an unaligned read.
    for (qsizetype i = 0; i + 4 <= types.size(); i += 4) {
        xcb_atom_t a;
        memcpy(&a, types.constData() + i, 4);
        t.desktop = t.desktop || a == desktop;
        t.dock = t.dock || a == dock;
    }
    return t;
}

// Shared by offerDirectSave and directSaveFolder; it stays NONE until an offer finds a selection
// owner.
xcb_window_t directSaveWindow = XCB_WINDOW_NONE;

} // namespace

bool onX11() {
    return connection() != nullptr;
}

PointerFacts pointerFacts() {
    PointerFacts facts;
    xcb_connection_t* c = connection();
    if (!c)
        return facts;
    facts.known = true;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    std::set<xcb_window_t> own;
    for (QWindow* w : QGuiApplication::allWindows())
        if (w->handle())
            own.insert(static_cast<xcb_window_t>(w->winId()));

    // Down from the root through the child under the pointer at each level.
    std::vector<xcb_window_t> path;
    xcb_window_t w = root;
    // The walk stops after 64 levels, when a query fails, or at a window with no child under the
    // pointer, so path runs from the top-level window down to the deepest one.
    for (int depth = 0; depth < 64; ++depth) {
        Reply<xcb_query_pointer_reply_t> r(
            xcb_query_pointer_reply(c, xcb_query_pointer(c, w), nullptr), free);
        if (!r)
            break;
        if (w == root)
            facts.button1Held = (r->mask & XCB_BUTTON_MASK_1) != 0;
        if (r->child == XCB_WINDOW_NONE)
            break;
        w = r->child;
        path.push_back(w);
    }
    const xcb_atom_t windowType = atom(c, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t desktop = atom(c, "_NET_WM_WINDOW_TYPE_DESKTOP");
    const xcb_atom_t dock = atom(c, "_NET_WM_WINDOW_TYPE_DOCK");
    // Windows of this program, in this process or another session's: those take the drop
    // themselves (another session starts a server-to-server copy).
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // Reversed so that chain begins with the deepest window. A window counts as this program's
    // when Qt made it in this process, or when its WM_CLASS instance equals this executable's file
    // name; one match anywhere in the chain is enough.
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        facts.chain.push_back(describe(c, *it, windowType, desktop, dock));
        facts.overOwnWindow = facts.overOwnWindow || own.count(*it) > 0 ||
                              (!self.isEmpty() && facts.chain.back().instance == self);
    }
    return facts;
}

bool offerDirectSave(const QByteArray& fileName) {
    // Cleared first, so after a failed offer directSaveFolder() returns "" instead of reading the
    // window of an earlier drag.
    directSaveWindow = XCB_WINDOW_NONE;
    xcb_connection_t* c = connection();
    if (!c)
        return false;
    Reply<xcb_get_selection_owner_reply_t> r(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom(c, "XdndSelection")),
                                      nullptr),
        free);
    if (!r || r->owner == XCB_WINDOW_NONE)
        return false;
    directSaveWindow = r->owner;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, directSaveWindow, atom(c, "XdndDirectSave0"),
                        atom(c, "text/plain"), 8, static_cast<uint32_t>(fileName.size()),
                        fileName.constData());
    xcb_flush(c);
    return true;
}

QString directSaveFolder() {
    xcb_connection_t* c = connection();
    if (!c || directSaveWindow == XCB_WINDOW_NONE)
        return {};
    const QByteArray uri =
        property(c, directSaveWindow, atom(c, "XdndDirectSave0"), XCB_GET_PROPERTY_TYPE_ANY);
    const QUrl url = QUrl::fromEncoded(uri.trimmed());
    if (url.scheme() != "file")
        return {};
    // "file://host/path": a folder of this machine only.
    const QString host = url.host();
    char self[256] = {};
    // Size minus one keeps the zeroed last byte as a terminator; an empty host, "localhost", or
    // this machine's name in any letter case is accepted.
    gethostname(self, sizeof self - 1);
    if (!host.isEmpty() && host != "localhost" &&
        host.compare(QString::fromLocal8Bit(self), Qt::CaseInsensitive) != 0)
        return {};
    const QString path = url.path();
    if (!path.startsWith('/'))
        return {};
    return QFileInfo(path).path();
}

} // namespace tandrel::dnd
