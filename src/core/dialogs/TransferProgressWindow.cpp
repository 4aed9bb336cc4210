/*
 * Lays out the transfer progress window: an animation on top, a grid of captioned value labels and
 * two bars, and a bottom row holding the status line and Cancel. Callers either reset it with
 * showEstimating or push a TtransferProgress through applyProgress, which replaces only the texts
 * that changed. Cancel, Esc and the close box all emit cancelRequested and leave the stopping to
 * whoever listens; only the close box also hides the window.
 */
#include "core/dialogs/TransferProgressWindow.h"

#include "core/dialogs/TransferAnimation.h"
#include "qtplatform/windows/DialogKeys.h"
#include "shared/Trace.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace tandrel {

namespace {

// The width the From, To, Speed and Remaining values reserve, because their own text width is not
// allowed to size them.
constexpr int kValueWidth = 330;

// Texts change with every block; a label whose text did not change is left alone, so the
// flood of updates costs no relayout.
void setText(QLabel* label, const std::string& text) {
    const QString t = QString::fromStdString(text);
    if (label->text() != t)
        label->setText(t);
}

} // namespace

TransferProgressWindow::TransferProgressWindow(QWidget* parent)
    : ProgressDialog(parent, "copyMoveWind") {

    // The page always flies from the network-drive picture to the folder picture; nothing here
    // swaps them for the direction of the transfer.
    const QIcon folder = QIcon::fromTheme("folder", style()->standardIcon(QStyle::SP_DirIcon));
    animation_ = new TransferAnimation(
        QIcon::fromTheme("folder-remote", style()->standardIcon(QStyle::SP_DriveNetIcon)), folder,
        this);
    animation_->setObjectName("animation");

    // Value labels are plain text, so a file name containing markup is shown as written rather
    // than rendered.
    auto value = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(name);
        l->setTextFormat(Qt::PlainText);
        // Long values are cut, never allowed to widen the window while it moves.
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        return l;
    };
    from_ = value("fromLabel");
    to_ = value("toLabel");
    speed_ = value("speedLabel");
    received_ = value("receivedLabel");
    sent_ = value("sentLabel");
    remaining_ = value("remainingLabel");
    bottom_ = value("bottomLabel");
    for (QLabel* l : {from_, to_, speed_, remaining_})
        l->setMinimumWidth(kValueWidth);
    // Received and Sent share one grid row with a "Sent:" caption between them, so each gets a
    // narrower minimum.
    received_->setMinimumWidth(120);
    sent_->setMinimumWidth(120);

    auto bar = [this](const char* name) {
        auto* b = new QProgressBar(this);
        b->setObjectName(name);
        b->setRange(0, 100);
        b->setValue(0);
        b->setTextVisible(false);
        b->setMaximumHeight(16);
        return b;
    };
    current_ = bar("fileProgressBar");
    all_ = bar("totalProgressBar");

    cancel_ = new QPushButton("Cancel", this);
    cancel_->setObjectName("cancelButton");
    bindDialogKeys(this, cancel_, cancel_);
    connect(cancel_, &QPushButton::clicked, this, &TransferProgressWindow::cancelClick);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(6);
    // caption() places its label at the current row, and the value's addWidget then advances it
    // with row++. Each caption must therefore be called before its value, or they land on
    // different rows.
    int row = 0;
    auto caption = [&](const char* text) {
        auto* l = new QLabel(text, this);
        grid->addWidget(l, row, 0);
        return l;
    };
    caption("From:");
    grid->addWidget(from_, row++, 1, 1, 3);
    caption("To:");
    grid->addWidget(to_, row++, 1, 1, 3);
    caption("Speed:");
    grid->addWidget(speed_, row++, 1, 1, 3);
    caption("Received:");
    // This row uses four columns (caption, Received, "Sent:", Sent), while every other value spans
    // columns 1 to 3.
    grid->addWidget(received_, row, 1);
    grid->addWidget(new QLabel("Sent:", this), row, 2);
    grid->addWidget(sent_, row++, 3);
    caption("Remaining:");
    grid->addWidget(remaining_, row++, 1, 1, 3);
    // An empty 4-pixel row separates the texts from the bars.
    grid->setRowMinimumHeight(row++, 4);
    caption("Current:");
    grid->addWidget(current_, row++, 1, 1, 3);
    caption("All:");
    grid->addWidget(all_, row++, 1, 1, 3);
    // Columns 1 and 3 stretch equally, so the Received and Sent values share spare width evenly.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(bottom_, 1);
    bottom->addWidget(cancel_);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 12, 16, 12);
    outer->setSpacing(10);
    outer->addWidget(animation_);
    outer->addLayout(grid);
    outer->addLayout(bottom);
    // The window takes its layout's size and cannot be resized. Together with the ignored label
    // widths, long texts are cut rather than growing the window.
    outer->setSizeConstraint(QLayout::SetFixedSize);
}

// Texts are set directly here rather than through the changed-only helper. The From and To labels
// are emptied, and only the overall bar is reset.
void TransferProgressWindow::showEstimating() {
    setWindowTitle("Estimating...");
    remaining_->setText("Estimating...");
    speed_->setText("0 bytes / sec");
    received_->setText("0 bytes");
    sent_->setText("0 bytes");
    all_->setValue(0);
    from_->clear();
    to_->clear();
    bottom_->setText("Estimating...");
}

void TransferProgressWindow::applyProgress(const TtransferProgress& p, bool statusOnly) {
    // The status line is the one text updated in both modes; with statusOnly, the title, the other
    // labels and both bars keep what they had.
    setText(bottom_, p.statusText);
    if (statusOnly)
        return;
    setText(remaining_, p.remainingText);
    const QString caption = QString::fromStdString(p.captionText);
    // The title is compared before setting, as the labels are, so unchanged updates cost nothing.
    if (windowTitle() != caption)
        setWindowTitle(caption);
    setText(from_, p.fromText);
    setText(to_, p.toText);
    setText(received_, p.receivedText);
    setText(sent_, p.sentText);
    setText(speed_, p.speedText);
    all_->setValue(std::clamp(p.overallPercent, 0, 100));
    current_->setValue(std::clamp(p.filePercent, 0, 100));
}

void TransferProgressWindow::cancelClick() {
    debugTrace("cancelClick");
    Q_EMIT cancelRequested();
}

void TransferProgressWindow::reject() {
    // Esc goes through the same path as the button and the same trace; unlike the close box, it
    // leaves the window visible.
    cancelClick();
}

void TransferProgressWindow::closeEvent(QCloseEvent* event) {
    debugTrace("cancelClickKill");
    Q_EMIT cancelRequested();
    // Ignoring the event keeps QDialog from closing the window the usual way; hide() takes it off
    // screen while the object lives on.
    event->ignore();
    hide();
}

} // namespace tandrel
