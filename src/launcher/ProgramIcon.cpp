/*
 * Supplies the launcher icon by handing a painter callback to suiteIcon, which draws a white
 * folder with an up arrow and a down arrow.
 */
#include "launcher/ProgramIcon.h"

#include "qtplatform/shell/SuiteIcon.h"

#include <QPainter>
#include <QPainterPath>

namespace tandrel::launcher {

namespace {

// A white folder with an up/down arrow pair: a server and transfers.
void paintMark(QPainter& p) {
    // The folder outline has a tab that rises from (12,20) to (26,20) and slopes down to the
    // body's top edge at y 25.
    QPainterPath folder;
    folder.moveTo(12, 20);
    folder.lineTo(26, 20);
    folder.lineTo(30, 25);
    folder.lineTo(52, 25);
    folder.lineTo(52, 50);
    folder.lineTo(12, 50);
    folder.closeSubpath();
    p.setBrush(QColor(0xf4, 0xf7, 0xfb));
    p.drawPath(folder);

    // Each arrow is 14 wide, with its tip on the centre line of its 6-wide shaft: the up arrow at
    // x 24, the down arrow at x 40.
    p.setBrush(QColor(0x1f, 0x5f, 0xb0));
    const QPolygonF up({QPointF(24, 30), QPointF(31, 38), QPointF(27, 38), QPointF(27, 46),
                        QPointF(21, 46), QPointF(21, 38), QPointF(17, 38)});
    const QPolygonF down({QPointF(40, 46), QPointF(47, 38), QPointF(43, 38), QPointF(43, 30),
                          QPointF(37, 30), QPointF(37, 38), QPointF(33, 38)});
    p.drawPolygon(up);
    p.drawPolygon(down);
}

} // namespace

QIcon programIcon() {
    return suiteIcon(paintMark);
}

} // namespace tandrel::launcher
