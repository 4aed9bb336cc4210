/*
 * Builds a fixed-size progress window for a transfer between two servers: an animation with the
 * same server icon at both ends, labels for from, to and filename, a bar, and a status line with
 * Cancel. showProgress is the only update path. It replaces every label and the bar from one
 * FxpProgress snapshot, and the status text comes from fxpStageText for the stage.
 */
#include "core/dialogs/FxpProgressWindow.h"

#include "core/dialogs/TransferAnimation.h"
#include "core/dialogs/TransferTexts.h"
#include "qtplatform/windows/DialogKeys.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace tandrel {

FxpProgressWindow::FxpProgressWindow(QWidget* parent) : ProgressDialog(parent, "FXPTransferWind") {
    setWindowTitle("Server to server transfer");

    const QIcon server =
        QIcon::fromTheme("folder-remote", style()->standardIcon(QStyle::SP_DriveNetIcon));
    // Both ends use one icon: the theme's remote folder, or the style's network drive when the
    // theme has none.
    animation_ = new TransferAnimation(server, server, this);
    animation_->setObjectName("animation");

    auto label = [this](const char* name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(name);
        // Plain text keeps server and file names from being read as markup. The Ignored horizontal
        // policy with a 320-pixel minimum keeps long names from widening the fixed-size window.
        l->setTextFormat(Qt::PlainText);
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        l->setMinimumWidth(320);
        return l;
    };
    from_ = label("fromLabel", {});
    to_ = label("toLabel", {});
    file_ = label("fileLabel", {});
    status_ = label("statusLabel", "Transferring...");

    bar_ = new QProgressBar(this);
    bar_->setObjectName("progressBar");
    bar_->setTextVisible(false);
    // A range of 0 to 1 at value 0 shows an empty bar until the first showProgress.
    bar_->setRange(0, 1);
    bar_->setValue(0);

    cancel_ = new QPushButton("Cancel", this);
    cancel_->setObjectName("cancelButton");
    // Cancel is passed for both key roles because the window offers no other action.
    bindDialogKeys(this, cancel_, cancel_);
    connect(cancel_, &QPushButton::clicked, this, &FxpProgressWindow::cancelRequested);

    auto* facts = new QFormLayout;
    facts->addRow("From:", from_);
    facts->addRow("To:", to_);
    facts->addRow("Filename:", file_);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(status_, 1);
    bottom->addWidget(cancel_);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 12, 16, 12);
    outer->setSpacing(10);
    outer->addWidget(animation_);
    outer->addLayout(facts);
    outer->addWidget(bar_);
    outer->addLayout(bottom);
    outer->setSizeConstraint(QLayout::SetFixedSize);
}

void FxpProgressWindow::showProgress(const FxpProgress& p) {
    // A total of 0 or less becomes 1, so the bar never gets an empty range. A total of 0 with done
    // 5 gives maximum 1 and value 1, a full bar, and done 250 of 200 is held at 200.
    bar_->setMaximum(p.fxpTotal > 0 ? p.fxpTotal : 1);
    bar_->setValue(std::min(p.fxpDone, bar_->maximum()));
    from_->setText(QString::fromStdString(p.fxpFromText));
    to_->setText(QString::fromStdString(p.fxpToText));
    file_->setText(QString::fromStdString(p.fxpFileText));
    status_->setText(QString::fromStdString(fxpStageText(p.stage)));
}

} // namespace tandrel
