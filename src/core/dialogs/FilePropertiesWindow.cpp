/*
 * Builds the single-file properties form on a PropertiesFrame and sends each exit through leave,
 * which answers the pending reply slot and hides the window. ask stores a new slot, fills the
 * labels, the name and the permission boxes from the info, and shows the window without blocking,
 * so the caller learns the outcome only through the slot. Because leave and abandonQuestion move
 * reply_ out before using it, a slot is answered or released at most once.
 */
#include "core/dialogs/FilePropertiesWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tandrel {

FilePropertiesWindow::FilePropertiesWindow(QWidget* parent) : QDialog(parent) {
    // begin must run first, because the grid that every later row goes into comes from frame_.
    frame_.begin(this, "singleFilePropWind");
    QGridLayout* grid = frame_.grid;

    frame_.name->setAccessibleName("Name");
    // The row numbers passed here fix the order of dividers, fact rows and permission controls in
    // the grid.
    addDivider(grid, 1, this);
    type_ = addFactRow(grid, 2, "Type of file: ", "typeValue", this);
    opensWith_ = addFactRow(grid, 3, "Opens with: ", "opensWithValue", this);
    addDivider(grid, 4, this);
    location_ = addFactRow(grid, 5, "Location: ", "locationValue", this);
    size_ = addFactRow(grid, 6, "Size:", "sizeValue", this);
    addDivider(grid, 7, this);
    date_ = addFactRow(grid, 8, "Created:", "dateValue", this);
    addDivider(grid, 9, this);
    perms_.addTo(grid, 10, this);
    // clicked, unlike toggled, fires only for user clicks, so setFlags in ask does not start a
    // recalc.
    for (QCheckBox* b : perms_.boxes)
        connect(b, &QCheckBox::clicked, this, [this] { singleFilePropertiesRecalcClick(); });

    frame_.end(this, [this] { leave("OK"); });
}

FilePropertiesWindow::~FilePropertiesWindow() {
    // Releases an open question so its asker is not left waiting after the window is destroyed.
    if (reply_)
        reply_->abandon();
}

void FilePropertiesWindow::ask(const PropertiesInfo& info, const QIcon& icon,
                               std::shared_ptr<AnswerSlot<PropertiesAnswer>> reply) {
    // The older question is abandoned, not answered, so it never receives a "CANCEL" word.
    if (reply_)
        reply_->abandon();
    reply_ = std::move(reply);
    frame_.name->setEnabled(info.nameEditable);
    frame_.icon->setPixmap(icon.pixmap(PropertiesFrame::kIconSize, PropertiesFrame::kIconSize));
    setWindowTitle(QString::fromStdString(info.itemName + " Properties"));
    frame_.name->setText(QString::fromStdString(info.itemName));
    setFact(type_, info.typeText);
    setFact(opensWith_, info.opensWith);
    setFact(location_, info.locationText);
    setFact(size_, info.sizeText);
    setFact(date_, info.dateText);
    perms_.setFlags(info.permissions);
    perms_.numeric->setText(QString::fromStdString(info.numericText));
    // show, raise and activateWindow bring the reused hidden window to the front. Focusing and
    // selecting the name lets typing replace it.
    show();
    raise();
    activateWindow();
    frame_.name->setFocus();
    frame_.name->selectAll();
}

void FilePropertiesWindow::abandonQuestion() {
    // Moving reply_ out empties it before the call, so a later leave or abandon finds nothing left
    // to answer.
    if (auto reply = std::move(reply_))
        reply->abandon();
    hide();
}

void FilePropertiesWindow::singleFilePropertiesRecalcClick() {
    perms_.recalc();
}

void FilePropertiesWindow::leave(const char* word) {
    if (auto reply = std::move(reply_))
        reply->answer(PropertiesAnswer{word, frame_.name->text().toStdString(),
                                       perms_.numeric->text().toStdString(), false});
    hide();
}

void FilePropertiesWindow::reject() {
    // QDialog::reject is not called; leave does the hiding after it answers.
    leave("CANCEL");
}

void FilePropertiesWindow::closeEvent(QCloseEvent* event) {
    // The same form serves the next question: it is only hidden.
    event->ignore();
    leave("CANCEL");
}

} // namespace tandrel
