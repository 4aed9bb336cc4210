/*
 * Builds the suite's program icons as painted vectors. suiteIcon wraps a mark function in a
 * private icon engine. The engine's paint draws the shared blue rounded square through paintIcon
 * and then the mark, and its pixmap renders that at whatever size is asked for.
 */
#include "qtplatform/shell/SuiteIcon.h"

#include <QIconEngine>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>

namespace tandrel {

namespace {

void paintIcon(QPainter& p, const QRectF& r, IconMark mark) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(r.topLeft());
    // Maps the target rect onto a 64 x 64 grid, so the square and every mark use fixed
    // coordinates. The save and restore around it hand the painter back unchanged.
    p.scale(r.width() / 64.0, r.height() / 64.0);

    QLinearGradient back(0, 0, 0, 64);
    back.setColorAt(0, QColor(0x3d, 0x8b, 0xe0));
    back.setColorAt(1, QColor(0x1f, 0x5f, 0xb0));
    p.setPen(Qt::NoPen);
    p.setBrush(back);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);

    mark(p);
    p.restore();
}

class SuiteIconEngine : public QIconEngine {
public:
    explicit SuiteIconEngine(IconMark mark) : mark_(mark) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        if (mode == QIcon::Disabled)
            painter->setOpacity(0.4);
        paintIcon(*painter, rect, mark_);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        // Drawn afresh at each requested size on a transparent background, so the icon is never a
        // bitmap scaled up.
        QPixmap pm(size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }
    // The copy shares only the mark function pointer; the engine holds no other state.
    QIconEngine* clone() const override { return new SuiteIconEngine(mark_); }

private:
    IconMark mark_;
};

} // namespace

QIcon suiteIcon(IconMark mark) {
    return QIcon(new SuiteIconEngine(mark));
}

} // namespace tandrel
