/*
 * Shows download progress in a dialog set up from its designer form. The first showProgress call
 * makes the dialog visible and brings it to the front. Each call writes the rounded whole percent
 * to the bar and the raw byte counts to the label, and labelText and percent read those values
 * back.
 */
#include "launcher/UpdateDownloadProgress.h"

#include "launcher/ProgramIcon.h"
#include "launcher/UpdateRules.h"
#include "ui_UpdateDownloadProgress.h"

namespace tandrel::launcher {

UpdateDownloadProgress::UpdateDownloadProgress(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::UpdateDownloadProgress>()) {
    ui_->setupUi(this);
    setWindowIcon(programIcon());
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

UpdateDownloadProgress::~UpdateDownloadProgress() = default;

// For example, 512 of 2048 bytes sets the bar to 25 and the label to "Downloading: 512 of 2048".
void UpdateDownloadProgress::showProgress(std::int64_t bytesReceived, std::int64_t downloadSize) {
    if (!isVisible()) {
        show();
        raise();
    }
    ui_->progressBar->setValue(progressPercent(bytesReceived, downloadSize));
    ui_->progressLabel->setText(
        QStringLiteral("Downloading: %1 of %2").arg(bytesReceived).arg(downloadSize));
}

QString UpdateDownloadProgress::labelText() const {
    return ui_->progressLabel->text();
}

int UpdateDownloadProgress::percent() const {
    return ui_->progressBar->value();
}

} // namespace tandrel::launcher
