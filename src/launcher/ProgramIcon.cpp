#include "launcher/ProgramIcon.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace tandrel::launcher {

namespace {

// A blue rounded square with a white folder and an up/down arrow pair: a server and transfers.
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

    p.setBrush(QColor(0x1f, 0x5f, 0xb0));
    const QPolygonF up({QPointF(24, 30), QPointF(31, 38), QPointF(27, 38), QPointF(27, 46),
                        QPointF(21, 46), QPointF(21, 38), QPointF(17, 38)});
    const QPolygonF down({QPointF(40, 46), QPointF(47, 38), QPointF(43, 38), QPointF(43, 30),
                          QPointF(37, 30), QPointF(37, 38), QPointF(33, 38)});
    p.drawPolygon(up);
    p.drawPolygon(down);
    p.restore();
}

class ProgramIconEngine : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        if (mode == QIcon::Disabled)
            painter->setOpacity(0.4);
        paintIcon(*painter, rect);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pm(size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }
    QIconEngine* clone() const override { return new ProgramIconEngine; }
};

} // namespace

QIcon programIcon() {
    return QIcon(new ProgramIconEngine);
}

} // namespace tandrel::launcher
