/*
 * An about dialog for the editor: it shows the program icon and a version line, and setVersion
 * fills in the version before the dialog is shown.
 */
#include "viewer/EditorAboutBox.h"

#include "ui_EditorAboutBox.h"
#include "viewer/ProgramIcon.h"

#include <QDialogButtonBox>

namespace tandrel::viewer {

EditorAboutBox::EditorAboutBox(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::EditorAboutBox>()) {
    ui_->setupUi(this);
    ui_->picture->setPixmap(programIcon().pixmap(64, 64));
    connect(ui_->buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

EditorAboutBox::~EditorAboutBox() = default;

void EditorAboutBox::setVersion(const QString& version) {
    // An empty version shows as "unknown"; adjustSize fits the dialog to the new text.
    ui_->Version->setText(version.isEmpty() ? QStringLiteral("unknown") : version);
    adjustSize();
}

} // namespace tandrel::viewer
