#include "viewer/ProgramIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace tandrel::viewer {

namespace {

// A white page with a folded corner and lines of text on the launcher's blue square, so the
// editor reads as part of the suite in a task bar.
void paintIcon(QPainter& p, const QRectF& r) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(r.topLeft());
    p.scale(r.width() / 64.0, r.height() / 64.0);

    QLinearGradient back(0, 0, 0, 64);
    back.setColorAt(0, QColor(0x3d, 0x8b, 0xe0));
    back.setColorAt(1, QColor(0x1f, 0x5f, 0xb0));
    p.setPen(Qt::NoPen);
    p.setBrush(back);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);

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
    p.restore();
}

} // namespace

QIcon programIcon() {
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paintIcon(p, QRectF(0, 0, size, size));
        icon.addPixmap(pm);
    }
    return icon;
}

} // namespace tandrel::viewer
