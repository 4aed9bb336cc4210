/*
 * Builds a modal form that collects a local file path and a remote folder, which the caller reads
 * back after accept. The path comes from typing or from pickFile, a chooser the caller can
 * replace. Each change to the path re-runs updateButtons, so Upload stays enabled only while the
 * path has a non-blank character. The folder field is never checked, so a blank folder is
 * accepted.
 */
#include "core/dialogs/DirectUploadDialog.h"

#include "qtplatform/windows/DialogKeys.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tandrel {

DirectUploadDialog::DirectUploadDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("PutFileByName");
    setWindowTitle("Direct File Upload...");
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Assigned before any widget exists, so a replacement set after construction is used on the
    // next Browse click.
    pickFile = [](QWidget* owner) {
        return QFileDialog::getOpenFileName(owner, QString(), QString(), "All files (*)");
    };

    auto* localLine = new QLabel("Type the name or browse to the file to upload.", this);
    local_ = new QLineEdit(this);
    local_->setObjectName("localFileEdit");
    local_->setAccessibleName("Local file");
    browse_ = new QPushButton("Browse...", this);
    browse_->setObjectName("browseButton");
    auto* remoteLines = new QLabel("Type the destnation folder below. Separe folder names with /.\n"
                                   "To define destination in current folder, leave field blank.",
                                   this);
    remote_ = new QLineEdit(this);
    remote_->setObjectName("remoteFolderEdit");
    remote_->setAccessibleName("Folder on the server");

    upload_ = new QPushButton("Upload", this);
    upload_->setObjectName("uploadButton");
    cancel_ = new QPushButton("Cancel", this);
    cancel_->setObjectName("cancelButton");
    bindDialogKeys(this, upload_, cancel_);

    // Only the path edit drives Upload's state. setText from browseClick also emits textChanged,
    // so a picked file enables Upload too.
    connect(local_, &QLineEdit::textChanged, this, &DirectUploadDialog::updateButtons);
    connect(browse_, &QPushButton::clicked, this, &DirectUploadDialog::browseClick);
    connect(upload_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(upload_);
    buttons->addWidget(cancel_);
    auto* grid = new QGridLayout(this);
    grid->setVerticalSpacing(6);
    grid->addWidget(localLine, 0, 0, 1, 2);
    grid->addWidget(local_, 1, 0);
    grid->addWidget(browse_, 1, 1);
    // The 10-pixel empty rows 2 and 5 separate the local group, the remote group and the buttons.
    grid->addItem(new QSpacerItem(0, 10), 2, 0);
    grid->addWidget(remoteLines, 3, 0, 1, 2);
    grid->addWidget(remote_, 4, 0, 1, 2);
    grid->addItem(new QSpacerItem(0, 10), 5, 0);
    grid->addLayout(buttons, 6, 0, 1, 2);
    // SetFixedSize gives the dialog exactly the layout's size and stops the user from resizing it.
    grid->setSizeConstraint(QLayout::SetFixedSize);
    // Called once by hand because the empty path edit never emits textChanged, and without this
    // call Upload would start enabled.
    updateButtons();
}

QString DirectUploadDialog::localFile() const {
    // Returns the text as typed, untrimmed; only the enable check trims.
    return local_->text();
}

QString DirectUploadDialog::remoteFolder() const {
    return remote_->text();
}

void DirectUploadDialog::browseClick() {
    // An unset pickFile acts like a cancelled chooser, and an empty result keeps the current path.
    const QString file = pickFile ? pickFile(this) : QString();
    if (!file.isEmpty())
        local_->setText(file);
}

void DirectUploadDialog::updateButtons() {
    // Whitespace alone counts as empty: "  " keeps Upload disabled, while " a" enables it.
    upload_->setEnabled(!local_->text().trimmed().isEmpty());
}

} // namespace tandrel
