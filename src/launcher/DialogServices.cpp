/*
 * Builds the DialogServices with real Qt boxes: a Yes/No question titled kBoxTitle, and the
 * standard open and save file dialogs, each with an empty caption.
 */
#include "launcher/DialogServices.h"

#include "launcher/Hooks.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

namespace tandrel::launcher {

DialogServices standardDialogServices() {
    DialogServices s;
    s.askYesNo = [](QWidget* parent, const QString& text) {
        // Only Yes returns true; No or closing the box returns false.
        return QMessageBox::question(parent, QString::fromLatin1(kBoxTitle), text,
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    s.chooseOpenFile = [](QWidget* parent, const QString& filter) {
        // The empty directory argument leaves the starting folder to Qt.
        return QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
    };
    s.chooseSaveFile = [](QWidget* parent, const QString& proposed, const QString& filter) {
        // A bare proposed name lands in the home folder rather than wherever the process runs.
        const QString start =
            QDir::isAbsolutePath(proposed) ? proposed : QDir::home().filePath(proposed);
        return QFileDialog::getSaveFileName(parent, QString(), start, filter);
    };
    return s;
}

} // namespace tandrel::launcher
