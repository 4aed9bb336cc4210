#include "core/dialogs/SyncCompareStep.h"

#include "core/dialogs/TransferAnimation.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace tandrel {

SyncCompareStep::SyncCompareStep(QWidget* parent)
    : SyncStepForm(2, "Directory comparsion", parent) {
    // The desktop has no stock clip of a folder being searched: the progress windows' busy
    // picture, a page going from a folder to a magnifier, says the same.
    animation_ = new TransferAnimation(
        QIcon::fromTheme("folder", style()->standardIcon(QStyle::SP_DirIcon)),
        QIcon::fromTheme("system-search", style()->standardIcon(QStyle::SP_FileDialogContentsView)),
        this);
    animation_->setObjectName("animation");
    comparing_ = new QLineEdit(this);
    comparing_->setObjectName("comparingEdit");
    comparing_->setReadOnly(true);
    comparing_->setAccessibleName("Comparing");

    body()->addWidget(animation_, 0, Qt::AlignHCenter);
    body()->addStretch(1);
    body()->addWidget(new QLabel("Comparing:", this));
    body()->addWidget(comparing_);
    body()->addStretch(1);
    useButtons({cancelButton()}, cancelButton());
}

void SyncCompareStep::setComparing(const QString& text) {
    comparing_->setText(text);
    comparing_->setCursorPosition(0);
}

} // namespace tandrel
