#pragma once
// The busy picture of the progress windows: a page flying from one place to another, over and
// over, while the window is visible. It only says "working"; it knows nothing of the progress.

#include <QIcon>
#include <QWidget>

class QTimer;

namespace tandrel {

class TransferAnimation : public QWidget {
    Q_OBJECT
public:
    TransferAnimation(QIcon from, QIcon to, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    bool running() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QIcon from_, to_, page_;
    QTimer* timer_ = nullptr;
    int frame_ = 0;
};

} // namespace tandrel
