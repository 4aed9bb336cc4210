#pragma once
// The session window's message boxes behind one replaceable set of functions, so that window
// tests can answer them without a modal loop.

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
