#pragma once

#include <QString>

class QWidget;

namespace tandrel {

// Opens a web address in the user's browser. The address goes to the desktop as one URL, never
// through a shell. When no browser can be started the user is told so; returns false then.
bool openInDefaultBrowser(const QString& address, QWidget* parent = nullptr);

} // namespace tandrel
