#pragma once
// The programs' icons share one look: a blue rounded square with each program's own mark on it.

#include <QIcon>

class QPainter;

namespace tandrel {

// Draws a program's mark on the square, in a 64 x 64 grid; the painter is already scaled.
using IconMark = void (*)(QPainter&);

// The icon with `mark`, drawn at every size it is asked for, so it stays sharp in a panel, a
// title bar and a dialog alike; shown faded when disabled.
QIcon suiteIcon(IconMark mark);

} // namespace tandrel
