#pragma once
// The editor's message boxes behind one replaceable set of functions, so that window tests can
// answer them without a modal loop.

#include <QString>
#include <functional>

class QWidget;

namespace tandrel::viewer {

enum class SaveAnswer { Yes, No, Cancel };

struct EditorBoxes {
    // Yes/No/Cancel question; closing the box counts as Cancel.
    std::function<SaveAnswer(QWidget* parent, const QString& text)> askSave;
    std::function<void(QWidget* parent, const QString& text)> warn;
    std::function<void(QWidget* parent, const QString& text)> error;

    // Modal Qt boxes.
    static EditorBoxes standard();
};

} // namespace tandrel::viewer
