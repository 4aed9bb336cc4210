/*
 * Builds the properties form once and reuses it for every question. ask fills the form and shows
 * it, keeping the reply slot; update rewrites the running size and count; each way out takes the
 * slot and answers it or abandons it, so the asker hears at most once. These ways out are OK,
 * Cancel, Esc, the close box, abandonQuestion and destruction. A click on any permission box
 * recomputes the numeric text, and only that text, the name and the recursive flag go into the
 * answer.
 */
#include "core/dialogs/MultiPropertiesWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyle>

namespace tandrel {

// Falls back to the style's directory icon when the theme has no "folder" icon.
QIcon folderIcon() {
    return QIcon::fromTheme("folder", QApplication::style()->standardIcon(QStyle::SP_DirIcon));
}

QPixmap multipleFolderPicture(int size) {
    // Without an application object the ratio is 1.0; otherwise the backing pixmap is scaled by it
    // so painting in logical coordinates stays sharp.
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap picture(QSize(size, size) * ratio);
    picture.setDevicePixelRatio(ratio);
    // A new pixmap's contents are undefined, so it is cleared to transparent before the folders
    // are painted.
    picture.fill(Qt::transparent);
    // Three folders stacked towards the front, each a little lower and further right.
    const int folder = size * 3 / 4;
    // For size 32: folder = 24 and step = (32 - 24) / 2 = 4, so the folders start at 0, 4 and 8,
    // and the last one ends exactly at 32.
    const int step = (size - folder) / 2;
    const QIcon icon = folderIcon();
    QPainter p(&picture);
    for (int i = 0; i < 3; ++i)
        icon.paint(&p, QRect(i * step, i * step, folder, folder));
    return picture;
}

MultiPropertiesWindow::MultiPropertiesWindow(QWidget* parent) : QDialog(parent) {
    frame_.begin(this, "multiFilePropWind");
    QGridLayout* grid = frame_.grid;

    addDivider(grid, 1, this);
    type_ = addFactRow(grid, 2, "Type: ", "typeValue", this);
    location_ = addFactRow(grid, 3, "Location:", "locationValue", this);
    addDivider(grid, 4, this);
    size_ = addFactRow(grid, 5, "Size:", "sizeValue", this);
    contains_ = addFactRow(grid, 6, "Contains:", "containsValue", this);
    addDivider(grid, 7, this);
    date_ = addFactRow(grid, 8, "Created:", "dateValue", this);
    addDivider(grid, 9, this);
    // Rows 0 to 9 hold the name and the facts; addTo uses rows 10 and 11 and returns 12, the
    // recursive box's row.
    const int next = perms_.addTo(grid, 10, this);
    for (QCheckBox* b : perms_.boxes)
        connect(b, &QCheckBox::clicked, this, [this] { multiFilePropertiesRecalcClick(); });
    recursive_ = new QCheckBox("Apply to all files and folders inside", this);
    recursive_->setObjectName("RecursiveBox");
    grid->addWidget(recursive_, next, 1);

    // OK goes through leave rather than accept, so the window is only hidden and the reply is
    // answered with "OK".
    frame_.end(this, [this] { leave("OK"); });
}

MultiPropertiesWindow::~MultiPropertiesWindow() {
    // An asker still waiting when the window is destroyed is released instead of being left
    // without a reply.
    if (reply_)
        reply_->abandon();
}

void MultiPropertiesWindow::ask(const PropertiesInfo& info,
                                std::shared_ptr<AnswerSlot<PropertiesAnswer>> reply) {
    if (reply_)
        reply_->abandon();
    reply_ = std::move(reply);
    const bool several = info.kind == PropertiesKind::Multiple;
    // Several items: the title is the name alone, the boxes are cleared and greyed, and the
    // recursive box is hidden.
    if (several) {
        frame_.icon->setPixmap(multipleFolderPicture(PropertiesFrame::kIconSize));
        setWindowTitle(QString::fromStdString(info.itemName));
        perms_.setFlags({});
    } else {
        frame_.icon->setPixmap(
            folderIcon().pixmap(PropertiesFrame::kIconSize, PropertiesFrame::kIconSize));
        setWindowTitle(QString::fromStdString(info.itemName + " Properties"));
        perms_.setFlags(info.permissions);
    }
    perms_.setAvailable(!several);
    recursive_->setVisible(!several);
    // Reset on every question so that a choice made for one folder does not carry over to the
    // next.
    recursive_->setChecked(false);
    frame_.name->setEnabled(info.nameEditable);
    frame_.name->setText(QString::fromStdString(info.itemName));
    setFact(type_, info.typeText);
    setFact(location_, info.locationText);
    setFact(size_, info.folderSizeText);
    setFact(contains_, info.containsText);
    setFact(date_, info.dateText);
    // The numeric text comes from info as given; the boxes only recompute it when one of them is
    // clicked.
    perms_.numeric->setText(QString::fromStdString(info.numericText));
    show();
    raise();
    activateWindow();
    // An editable name gets focus with all its text selected, so typing replaces it; otherwise OK
    // has focus.
    if (info.nameEditable) {
        frame_.name->setFocus();
        frame_.name->selectAll();
    } else {
        frame_.ok->setFocus();
    }
}

void MultiPropertiesWindow::update(const PropertiesProgress& progress) {
    // Only the two running totals change; nothing here checks whether a question is still open.
    setFact(size_, progress.folderSizeText);
    setFact(contains_, progress.containsText);
}

void MultiPropertiesWindow::abandonQuestion() {
    // Moving the slot out first leaves reply_ empty, so questionOpen already reports false while
    // abandon runs.
    if (auto reply = std::move(reply_))
        reply->abandon();
    hide();
}

void MultiPropertiesWindow::multiFilePropertiesRecalcClick() {
    perms_.recalc();
}

void MultiPropertiesWindow::leave(const char* word) {
    // The recursive flag counts only while its box is visible, so for several items it is always
    // false.
    if (auto reply = std::move(reply_))
        reply->answer(PropertiesAnswer{word, frame_.name->text().toStdString(),
                                       perms_.numeric->text().toStdString(),
                                       !recursive_->isHidden() && recursive_->isChecked()});
    hide();
}

void MultiPropertiesWindow::reject() {
    leave("Cancel");
}

void MultiPropertiesWindow::closeEvent(QCloseEvent* event) {
    // The same form serves the next question: it is only hidden.
    event->ignore();
    leave("Cancel");
}

} // namespace tandrel
