#pragma once

#include <QIcon>

namespace tandrel::launcher {

// The launcher's icon, drawn at every size it is asked for so it stays sharp in a panel, a
// title bar and the connect dialog alike. The same design as resources/tandrel.svg.
QIcon programIcon();

} // namespace tandrel::launcher
