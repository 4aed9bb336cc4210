#pragma once
// What the X server can tell a drag source about the place where its drag ended, and the
// source's half of the direct-save protocol (XdndDirectSave0): the source names a file on its
// drag window, a target that supports the protocol writes back the URI where the file is to
// be saved, then asks the source to convert the selection to XdndDirectSave0. Everything here
// does nothing (and says so) when the program does not run on X11.

#include "qtplatform/dnd/DropTargetResolver.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace tandrel::dnd {

bool onX11();

struct PointerFacts {
    bool known = false; // false: not on X11
    std::vector<TargetWindow> chain;
    bool overOwnWindow = false; // a window of this program (this or another session)
    bool button1Held = false;   // a drag cancelled with Esc ends with the button still down
};
// The chain of windows under the pointer, deepest first.
PointerFacts pointerFacts();

// Puts `fileName` on the window that owns the drag selection. False when there is no drag
// selection of this process or no X server.
bool offerDirectSave(const QByteArray& fileName);
// The folder of the URI a target wrote back; "" when there is none or it names another host.
QString directSaveFolder();

} // namespace tandrel::dnd
