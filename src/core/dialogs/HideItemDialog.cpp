/*
 * Builds a modal choice of three radio buttons for how the selected entries are hidden; prepare
 * resets it and choice reads it after accept. The three radios share one parent, so Qt makes them
 * mutually exclusive, and the first one starts checked.
 */
#include "core/dialogs/HideItemDialog.h"

#include "qtplatform/windows/DialogKeys.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tandrel {

HideItemDialog::HideItemDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("hideFileFolderForm");
    setWindowTitle("Hide file or folder");
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* label = new QLabel("Select how the item(s) should be hidden", this);
    inFolder_ = new QRadioButton("This filename in this folder", this);
    inFolder_->setObjectName("inFolderRadio");
    everywhere_ = new QRadioButton("This filename generally", this);
    everywhere_->setObjectName("everywhereRadio");
    fileType_ = new QRadioButton("The file type", this);
    fileType_->setObjectName("fileTypeRadio");
    inFolder_->setChecked(true);

    ok_ = new QPushButton("OK", this);
    ok_->setObjectName("okButton");
    cancel_ = new QPushButton("Cancel", this);
    cancel_->setObjectName("cancelButton");
    bindDialogKeys(this, ok_, cancel_);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    auto* radios = new QVBoxLayout;
    // A 12-pixel left margin indents the radios under the label.
    radios->setContentsMargins(12, 0, 0, 0);
    radios->addWidget(inFolder_);
    radios->addWidget(everywhere_);
    radios->addWidget(fileType_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    auto* box = new QVBoxLayout(this);
    box->addWidget(label);
    box->addLayout(radios);
    box->addSpacing(8);
    box->addLayout(buttons);
    box->setSizeConstraint(QLayout::SetFixedSize);
}

void HideItemDialog::prepare(bool fileTypeAllowed) {
    // Checking inFolder_ also unchecks a file-type choice left from an earlier use, before that
    // button is perhaps disabled.
    inFolder_->setChecked(true);
    fileType_->setEnabled(fileTypeAllowed);
    // Focus starts on OK instead of on a radio.
    ok_->setFocus();
}

HideItemDialog::Choice HideItemDialog::choice() const {
    if (everywhere_->isChecked())
        return Choice::NameEverywhere;
    // A file-type button that is checked but disabled falls through to NameInFolder, so a choice
    // that is not allowed is never returned.
    if (fileType_->isChecked() && fileType_->isEnabled())
        return Choice::FileType;
    return Choice::NameInFolder;
}

} // namespace tandrel
