#pragma once
// Where windows open: centred over their owner or on the screen, and always wholly on the
// screen's available area (without panels), also when the owner sits near an edge or is
// smaller than the window. Every window that places itself goes through here.

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

namespace tandrel {

// The frame rectangle of a window whose frame is `frame` big, centred on `over` and then moved
// (and, where it is bigger, shrunk) until it lies wholly inside `area`.
QRect centredPlacement(QSize frame, const QRect& over, const QRect& area);

// Centres `window` on `over` (null: on the screen) and keeps it on that screen's available
// area; a window too big for the area is made smaller. Call it before show().
void placeCentred(QWidget* window, const QWidget* over = nullptr);
// Moves `window` to `topLeft` (its frame's corner) as far as it stays wholly on the screen.
void placeAt(QWidget* window, const QPoint& topLeft);

} // namespace tandrel
