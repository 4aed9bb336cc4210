/*
 * Step 1 of the synchronisation wizard: the user picks the local folder with a directory chooser.
 * The line edit is read-only, so Browse and setFolder are the only ways to change it. Both
 * setFolder and folder() add a trailing slash.
 */
#include "core/dialogs/SyncFolderStep.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tandrel {

namespace {
// Appends '/' only if absent: "C:/data" becomes "C:/data/", "C:/data/" stays as it is, and an
// empty text becomes "/".
QString withSlash(QString folder) {
    if (!folder.endsWith('/'))
        folder += '/';
    return folder;
}
} // namespace

SyncFolderStep::SyncFolderStep(QWidget* parent) : SyncStepForm(1, "Local paths", parent) {
    auto* label = new QLabel("Local directory to syncronize with:", this);
    folder_ = new QLineEdit(this);
    folder_->setObjectName("folderEdit");
    folder_->setReadOnly(true);
    label->setBuddy(folder_);
    browse_ = new QPushButton("Browse...", this);
    browse_->setObjectName("BrowseButton");
    browse_->setAutoDefault(false);
    connect(browse_, &QPushButton::clicked, this, &SyncFolderStep::browseClick);
    auto* row = new QHBoxLayout;
    row->addWidget(folder_, 1);
    row->addWidget(browse_);
    auto* hint = new QLabel("Press the next button to generate list of differences.", this);

    body()->addSpacing(12);
    body()->addWidget(label);
    body()->addLayout(row);
    body()->addStretch(1);
    body()->addWidget(hint);
    useButtons({nextButton(), cancelButton()}, nextButton());
}

QString SyncFolderStep::folder() const {
    return withSlash(folder_->text());
}

void SyncFolderStep::setFolder(const QString& folder) {
    folder_->setText(withSlash(folder));
}

void SyncFolderStep::browseClick() {
    // The chooser opens at the current folder and does not resolve symbolic links.
    const QString chosen = QFileDialog::getExistingDirectory(
        this, "Local directory to syncronize with:", folder_->text(),
        QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    // A cancelled chooser returns an empty string, which leaves the folder as it was.
    if (!chosen.isEmpty())
        setFolder(chosen);
}

} // namespace tandrel
