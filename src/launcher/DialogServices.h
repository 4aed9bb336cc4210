#pragma once
// The questions and file choosers of the settings dialog and the site manager, behind
// functions that tests replace: a modal box or a file dialog would otherwise stop a test.

#include <QString>
#include <functional>

class QWidget;

namespace tandrel::launcher {

struct DialogServices {
    // A confirmation with Yes and No; true for Yes.
    std::function<bool(QWidget* parent, const QString& text)> askYesNo;
    // An existing file to open; "" when the user cancels. `filter` is in Qt's form.
    std::function<QString(QWidget* parent, const QString& filter)> chooseOpenFile;
    // A file to write, starting from `proposed`; "" when the user cancels. The dialog asks
    // before an existing file is replaced.
    std::function<QString(QWidget* parent, const QString& proposed, const QString& filter)>
        chooseSaveFile;
};

// Real message boxes and file dialogs.
DialogServices standardDialogServices();

} // namespace tandrel::launcher
