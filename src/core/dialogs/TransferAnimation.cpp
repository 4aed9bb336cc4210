/*
 * Draws the busy picture: two 32-pixel icons at the ends of a strip at most 260 wide, and a
 * 22-pixel page travelling between them along an arc. A timer runs only while the widget is shown.
 * Every 40 ms it advances a frame counter through 36 frames and asks for a repaint. paintEvent
 * turns the frame into a position, so one flight takes 36 × 40 = 1440 ms and then starts over.
 */
#include "core/dialogs/TransferAnimation.h"

#include <QPainter>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace tandrel {

namespace {

constexpr int kEndSize = 32;
constexpr int kPageSize = 22;
constexpr int kFrames = 36;
constexpr int kFrameMs = 40;

} // namespace

TransferAnimation::TransferAnimation(QIcon from, QIcon to, QWidget* parent)
    : QWidget(parent), from_(std::move(from)), to_(std::move(to)) {
    // The page uses the theme's document icon and falls back to the style's file icon when the
    // theme has none.
    page_ = QIcon::fromTheme("text-x-generic", style()->standardIcon(QStyle::SP_FileIcon));
    timer_ = new QTimer(this);
    timer_->setInterval(kFrameMs);
    connect(timer_, &QTimer::timeout, this, [this] {
        // After frame 35 the counter wraps to 0, which puts the page back at the first picture.
        frame_ = (frame_ + 1) % kFrames;
        update();
    });
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize TransferAnimation::sizeHint() const {
    // 32 + 26 = 58 pixels high, leaving room above the icons for the arc.
    return {260, kEndSize + 26};
}

bool TransferAnimation::running() const {
    return timer_->isActive();
}

void TransferAnimation::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    timer_->start();
}

void TransferAnimation::hideEvent(QHideEvent* event) {
    // A hidden progress window costs nothing.
    timer_->stop();
    QWidget::hideEvent(event);
}

void TransferAnimation::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const int base = height() - kEndSize;
    const int span = std::min(width(), 260);
    // The strip is centred: a 300-wide widget gets span 260, left 20, and the second icon at 20 +
    // 260 − 32 = 248.
    const int left = (width() - span) / 2;
    const int right = left + span - kEndSize;
    from_.paint(&p, QRect(left, base, kEndSize, kEndSize));
    to_.paint(&p, QRect(right, base, kEndSize, kEndSize));

    // The page rises out of the first picture, arcs over and sinks into the second.
    const double t = static_cast<double>(frame_) / (kFrames - 1);
    const double startX = left + kEndSize / 2.0;
    const double endX = right + kEndSize / 2.0;
    const double x = startX + (endX - startX) * t - kPageSize / 2.0;
    // The lift is 0 at both ends and peaks at t = 0.5. At height 58 that peak is 58 − 22 = 36, of
    // which 0.85 raises the page about 31 pixels.
    const double lift = std::sin(t * std::numbers::pi) * (height() - kPageSize);
    const double y = base + (kEndSize - kPageSize) / 2.0 - lift * 0.85;
    // The page fades in and out near the ends: invisible at t = 0, fully opaque once sin reaches
    // 1/3, which is about frame 4.
    p.setOpacity(std::min(1.0, std::sin(t * std::numbers::pi) * 3.0));
    page_.paint(&p, QRect(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)),
                          kPageSize, kPageSize));
}

} // namespace tandrel
