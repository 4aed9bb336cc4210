/*
 * Builds the "Deleting..." window on top of ProgressDialog. It holds an animation from a network
 * drive to a trash can, a label naming the item being deleted, and a Cancel button that only emits
 * cancelRequested. setItem updates the label as each item comes up.
 */
#include "core/dialogs/DeleteProgressWindow.h"

#include "core/dialogs/TransferAnimation.h"
#include "qtplatform/windows/DialogKeys.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace tandrel {

DeleteProgressWindow::DeleteProgressWindow(QWidget* parent) : ProgressDialog(parent, "deleteWind") {
    setWindowTitle("Deleting...");

    // Theme icons are used when the theme has them; otherwise the style's standard drive and trash
    // icons stand in.
    animation_ = new TransferAnimation(
        QIcon::fromTheme("folder-remote", style()->standardIcon(QStyle::SP_DriveNetIcon)),
        QIcon::fromTheme("user-trash", style()->standardIcon(QStyle::SP_TrashIcon)), this);
    animation_->setObjectName("animation");

    item_ = new QLabel("From where?", this);
    item_->setObjectName("itemLabel");
    item_->setTextFormat(Qt::PlainText);
    // The Ignored horizontal policy plus a 300-pixel minimum keep a long name from widening the
    // fixed-size window; the text is cut instead.
    item_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    item_->setMinimumWidth(300);

    cancel_ = new QPushButton("Cancel", this);
    cancel_->setObjectName("cancelButton");
    bindDialogKeys(this, cancel_, cancel_);
    // Cancel does not close the window. It only emits the signal, and whoever listens decides what
    // happens next.
    connect(cancel_, &QPushButton::clicked, this, &DeleteProgressWindow::cancelRequested);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(item_, 1);
    bottom->addWidget(cancel_);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 12, 16, 12);
    outer->setSpacing(10);
    outer->addWidget(animation_);
    outer->addLayout(bottom);
    outer->setSizeConstraint(QLayout::SetFixedSize);
}

void DeleteProgressWindow::setItem(const std::string& name) {
    item_->setText(QString::fromStdString(name));
    // repaint draws the new name at once instead of waiting for the event loop, so the label keeps
    // up even when the loop does not get back to painting soon.
    item_->repaint();
}

} // namespace tandrel
