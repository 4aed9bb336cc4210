#pragma once
// The message boxes of the session's windows behind one replaceable set of functions, so that
// window tests can answer them without a modal loop. Here rather than beside the session window
// because its tip and error-report windows ask through them too, and sit below it.

#include <QString>
#include <functional>

class QWidget;

namespace tandrel {

struct MessageBoxes {
    // Yes/No question; true for Yes.
    std::function<bool(QWidget* parent, const QString& text)> askYesNo;
    std::function<void(QWidget* parent, const QString& text)> inform;
    std::function<void(QWidget* parent, const QString& text)> error;
    // Yes/No/Cancel question; the button chosen, the close box counting as Cancel. Left empty,
    // the standard box asks.
    enum class Answer { Yes, No, Cancel };
    std::function<Answer(QWidget* parent, const QString& text)> askYesNoCancel;

    // Modal Qt boxes.
    static MessageBoxes standard();
};

} // namespace tandrel
