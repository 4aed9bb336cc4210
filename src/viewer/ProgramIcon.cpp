#include "viewer/ProgramIcon.h"

#include "qtplatform/shell/SuiteIcon.h"

#include <QPainter>
#include <QPainterPath>

namespace tandrel::viewer {

namespace {

// A white page with a folded corner and lines of text, so that on the suite's square the
// editor reads as part of the suite in a task bar.
void paintMark(QPainter& p) {
    QPainterPath page;
    page.moveTo(17, 10);
    page.lineTo(38, 10);
    page.lineTo(48, 20);
    page.lineTo(48, 54);
    page.lineTo(17, 54);
    page.closeSubpath();
    p.setBrush(QColor(0xf4, 0xf7, 0xfb));
    p.drawPath(page);
    p.setBrush(QColor(0xb8, 0xcf, 0xea));
    p.drawPolygon(QPolygonF({QPointF(38, 10), QPointF(38, 20), QPointF(48, 20)}));

    p.setBrush(QColor(0x1f, 0x5f, 0xb0));
    const double widths[] = {22, 16, 22, 19, 12};
    for (int i = 0; i < 5; ++i)
        p.drawRoundedRect(QRectF(21, 24 + i * 6, widths[i], 2.5), 1, 1);
}

} // namespace

QIcon programIcon() {
    return suiteIcon(paintMark);
}

} // namespace tandrel::viewer
