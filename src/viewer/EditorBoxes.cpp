/*
 * standard() fills the three EditorBoxes functions with modal QMessageBox calls titled "Tandpeek";
 * window tests can swap in their own functions.
 */
#include "viewer/EditorBoxes.h"

#include <QMessageBox>

namespace tandrel::viewer {

EditorBoxes EditorBoxes::standard() {
    EditorBoxes b;
    b.askSave = [](QWidget* parent, const QString& text) {
        const auto answer = QMessageBox::question(
            parent, QStringLiteral("Tandpeek"), text,
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
        if (answer == QMessageBox::Yes)
            return SaveAnswer::Yes;
        // Any answer other than Yes or No, such as closing the box, counts as Cancel.
        return answer == QMessageBox::No ? SaveAnswer::No : SaveAnswer::Cancel;
    };
    b.warn = [](QWidget* parent, const QString& text) {
        QMessageBox::warning(parent, QStringLiteral("Tandpeek"), text);
    };
    b.error = [](QWidget* parent, const QString& text) {
        QMessageBox::critical(parent, QStringLiteral("Tandpeek"), text);
    };
    return b;
}

} // namespace tandrel::viewer
