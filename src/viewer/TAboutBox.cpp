/*
 * An about dialog that shows the program icon and a version line; setVersion fills in the text
 * before the dialog is shown.
 */
#include "viewer/TAboutBox.h"

#include "ui_TAboutBox.h"
#include "viewer/ProgramIcon.h"

#include <QDialogButtonBox>

namespace tandrel::viewer {

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::TAboutBox>()) {
    ui_->setupUi(this);
    ui_->picture->setPixmap(programIcon().pixmap(64, 64));
    connect(ui_->buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

TAboutBox::~TAboutBox() = default;

void TAboutBox::setVersion(const QString& version) {
    // An empty version shows as "unknown", and the dialog resizes to fit.
    ui_->Version->setText(version.isEmpty() ? QStringLiteral("unknown") : version);
    adjustSize();
}

} // namespace tandrel::viewer
