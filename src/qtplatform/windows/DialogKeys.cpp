#include "qtplatform/windows/DialogKeys.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>

namespace tandrel {

namespace {

bool pressable(const QAbstractButton* b) {
    return b && b->isVisible() && b->isEnabled();
}

// Sits on the window and sees only the keys its controls passed on.
class DialogKeyFilter : public QObject {
public:
    DialogKeyFilter(QWidget* window, QAbstractButton* cancel)
        : QObject(window), window_(window), cancel_(cancel) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window_ || event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (mods != Qt::NoModifier)
            return false;
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return press(defaultButtonOf(window_));
        case Qt::Key_Escape:
            return cancel_ && press(cancel_);
        default:
            return false;
        }
    }

private:
    static bool press(QAbstractButton* b) {
        if (!b)
            return false;
        // Taken either way: a key meant for a button that cannot be pressed now (a Start
        // still disabled) must not do something else instead.
        if (pressable(b))
            b->click();
        return true;
    }

    QWidget* window_;
    QPointer<QAbstractButton> cancel_;
};

} // namespace

QPushButton* defaultButtonOf(const QWidget* window) {
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->isDefault() && b->window() == window)
            return b;
    return nullptr;
}

void bindDialogKeys(QWidget* window, QPushButton* defaultButton, QAbstractButton* cancelButton) {
    if (defaultButton)
        defaultButton->setDefault(true);
    window->installEventFilter(new DialogKeyFilter(window, cancelButton));
}

} // namespace tandrel
