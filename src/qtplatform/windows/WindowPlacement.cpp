#include "qtplatform/windows/WindowPlacement.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace tandrel {

namespace {

// The frame a window gets from the window manager is known only once it has been shown; until
// then a shown window of the same program (the owner, else any other) tells how thick it will be.
QMargins frameOf(const QWidget* window, const QWidget* over) {
    for (const QWidget* w : {window, over})
        if (w && w->isVisible() && w->windowHandle())
            return w->windowHandle()->frameMargins();
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowHandle() && w->windowType() != Qt::Popup)
            return w->windowHandle()->frameMargins();
    return {};
}

QScreen* screenFor(const QWidget* window, const QWidget* over) {
    if (over && over->isVisible())
        if (QScreen* s = QGuiApplication::screenAt(over->frameGeometry().center()))
            return s;
    if (over && over->screen())
        return over->screen();
    if (window->screen())
        return window->screen();
    return QGuiApplication::primaryScreen();
}

QRect keptInside(QRect frame, const QRect& area) {
    frame.setWidth(std::min(frame.width(), area.width()));
    frame.setHeight(std::min(frame.height(), area.height()));
    frame.moveLeft(std::clamp(frame.left(), area.left(), area.right() - frame.width() + 1));
    frame.moveTop(std::clamp(frame.top(), area.top(), area.bottom() - frame.height() + 1));
    return frame;
}

// A window that was never given a size takes its layout's when it is first shown: that is the
// size to place, not the one it has before.
void settleSize(QWidget* window) {
    if (!window->testAttribute(Qt::WA_Resized) && !window->isVisible())
        window->adjustSize();
}

void apply(QWidget* window, const QRect& frame, const QMargins& margins) {
    const QSize inner = frame.size().shrunkBy(margins);
    if (inner != window->size())
        window->resize(inner.expandedTo(window->minimumSize()));
    // move() places the frame's corner for a top-level window.
    window->move(frame.topLeft());
}

} // namespace

QRect centredPlacement(QSize frame, const QRect& over, const QRect& area) {
    QRect placed(QPoint(0, 0), frame);
    placed.moveCenter(over.center());
    return keptInside(placed, area);
}

void placeCentred(QWidget* window, const QWidget* over) {
    settleSize(window);
    QScreen* screen = screenFor(window, over);
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QMargins margins = frameOf(window, over);
    const QRect target = over && over->isVisible() ? over->frameGeometry() : area;
    apply(window, centredPlacement(window->size().grownBy(margins), target, area), margins);
}

void placeAt(QWidget* window, const QPoint& topLeft) {
    settleSize(window);
    QScreen* screen = QGuiApplication::screenAt(topLeft);
    if (!screen)
        screen = screenFor(window, nullptr);
    if (!screen)
        return;
    const QMargins margins = frameOf(window, nullptr);
    const QRect frame(topLeft, window->size().grownBy(margins));
    apply(window, keptInside(frame, screen->availableGeometry()), margins);
}

} // namespace tandrel
