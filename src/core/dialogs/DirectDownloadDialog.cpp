/*
 * Collects a remote name typed by hand and a local folder for a direct download. Download is
 * enabled only while both fields hold non-blank text. Browse fills the folder through the
 * replaceable pickFolder. After accept, the caller reads remoteName and localFolder, which come
 * back exactly as typed.
 */
#include "core/dialogs/DirectDownloadDialog.h"

#include "qtplatform/windows/DialogKeys.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tandrel {

DirectDownloadDialog::DirectDownloadDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("GetFileByName");
    setWindowTitle("Direct File Download...");
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The default opens the usual folder picker. Replacing the member supplies a folder without
    // showing one.
    pickFolder = [](QWidget* owner) { return QFileDialog::getExistingDirectory(owner); };

    auto* remoteLines =
        new QLabel("Type the filename as seen on the server. Add / to separate folders.\n"
                   "To define a file in current folder, type the filename only.",
                   this);
    remote_ = new QLineEdit(this);
    remote_->setObjectName("remoteFileEdit");
    remote_->setAccessibleName("File on the server");
    auto* localLine =
        new QLabel("Type or browse to the folder where to download the file or directory.", this);
    local_ = new QLineEdit(this);
    local_->setObjectName("localFolderEdit");
    local_->setAccessibleName("Local folder");
    browse_ = new QPushButton("Browse...", this);
    browse_->setObjectName("browseButton");

    download_ = new QPushButton("Download", this);
    download_->setObjectName("downloadButton");
    cancel_ = new QPushButton("Cancel", this);
    cancel_->setObjectName("cancelButton");
    bindDialogKeys(this, download_, cancel_);

    // Both fields re-check the Download button on every change.
    connect(remote_, &QLineEdit::textChanged, this, &DirectDownloadDialog::updateButtons);
    connect(local_, &QLineEdit::textChanged, this, &DirectDownloadDialog::updateButtons);
    connect(browse_, &QPushButton::clicked, this, &DirectDownloadDialog::browseClick);
    // Download accepts with no check beyond the button being enabled.
    connect(download_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(download_);
    buttons->addWidget(cancel_);
    auto* grid = new QGridLayout(this);
    grid->setVerticalSpacing(6);
    grid->addWidget(remoteLines, 0, 0, 1, 2);
    grid->addWidget(remote_, 1, 0, 1, 2);
    grid->addItem(new QSpacerItem(0, 10), 2, 0);
    grid->addWidget(localLine, 3, 0, 1, 2);
    grid->addWidget(local_, 4, 0);
    grid->addWidget(browse_, 4, 1);
    grid->addItem(new QSpacerItem(0, 10), 5, 0);
    grid->addLayout(buttons, 6, 0, 1, 2);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    // Runs once at the start, so Download begins disabled while both fields are empty.
    updateButtons();
}

// Returned untrimmed: spaces around the name reach the caller, even though updateButtons ignores
// them.
QString DirectDownloadDialog::remoteName() const {
    return remote_->text();
}

QString DirectDownloadDialog::localFolder() const {
    return local_->text();
}

void DirectDownloadDialog::browseClick() {
    // With no pickFolder set, or when the picker is cancelled, the result is empty and the field
    // stays as it was.
    QString folder = pickFolder ? pickFolder(this) : QString();
    if (folder.isEmpty())
        return;
    // A folder such as /home/me/dl becomes /home/me/dl/.
    if (!folder.endsWith('/'))
        folder += '/';
    local_->setText(folder);
    // Brings the dialog back to the front after the picker closes.
    raise();
    activateWindow();
}

void DirectDownloadDialog::updateButtons() {
    // Blank text does not count: a field holding only "   " keeps Download disabled.
    download_->setEnabled(!remote_->text().trimmed().isEmpty() &&
                          !local_->text().trimmed().isEmpty());
}

} // namespace tandrel
