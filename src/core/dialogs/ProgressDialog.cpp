/*
 * Neither Esc nor the close box hides the window: both only emit cancelRequested, and the close
 * event is ignored, so the window stays until its owner hides it.
 */
#include "core/dialogs/ProgressDialog.h"

#include <QCloseEvent>

namespace tandrel {

ProgressDialog::ProgressDialog(QWidget* parent, const char* objectName) : QDialog(parent) {
    setObjectName(objectName);
    setModal(false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

void ProgressDialog::reject() {
    Q_EMIT cancelRequested();
}

void ProgressDialog::closeEvent(QCloseEvent* event) {
    Q_EMIT cancelRequested();
    event->ignore();
}

} // namespace tandrel
