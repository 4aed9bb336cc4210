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

    // Modal Qt boxes.
    static MessageBoxes standard();
};

} // namespace tandrel
