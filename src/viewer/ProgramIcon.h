#pragma once

#include <QIcon>

namespace tandrel::viewer {

// The editor's icon: a page of text in the suite's blue, drawn at whatever size is asked for.
QIcon programIcon();

} // namespace tandrel::viewer
