/*
 * Shows a software download as a text line of bytes received out of the total and a bar whose
 * value comes from progressPercent. labelText and percent read the shown state back.
 */
#include "launcher/TDownloadProgress.h"

#include "launcher/ProgramIcon.h"
#include "launcher/UpdateRules.h"
#include "ui_TDownloadProgress.h"

namespace tandrel::launcher {

TDownloadProgress::TDownloadProgress(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TDownloadProgress>()) {
    ui_->setupUi(this);
    setWindowIcon(programIcon());
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

TDownloadProgress::~TDownloadProgress() = default;

void TDownloadProgress::showProgress(std::int64_t bytesReceived, std::int64_t downloadSize) {
    // The window appears and is raised on the first report only, so later reports do not pull it
    // to the front again.
    if (!isVisible()) {
        show();
        raise();
    }
    ui_->ProgressBar1->setValue(progressPercent(bytesReceived, downloadSize));
    ui_->Label2->setText(
        QStringLiteral("Downloading: %1 of %2").arg(bytesReceived).arg(downloadSize));
}

QString TDownloadProgress::labelText() const {
    return ui_->Label2->text();
}

int TDownloadProgress::percent() const {
    return ui_->ProgressBar1->value();
}

} // namespace tandrel::launcher
