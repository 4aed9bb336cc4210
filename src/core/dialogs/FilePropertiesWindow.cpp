#include "core/dialogs/FilePropertiesWindow.h"

#include "qtplatform/windows/DialogKeys.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tandrel {

namespace {
constexpr int kIconSize = 32;
} // namespace

FilePropertiesWindow::FilePropertiesWindow(QWidget* parent) : QDialog(parent) {
    setObjectName("singleFilePropWind");
    setModal(false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    grid->setColumnStretch(1, 1);

    icon_ = new QLabel(this);
    icon_->setObjectName("iconImage");
    icon_->setFixedSize(kIconSize, kIconSize);
    name_ = new QLineEdit(this);
    name_->setObjectName("nameEdit");
    name_->setAccessibleName("Name");
    grid->addWidget(icon_, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(name_, 0, 1);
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
    for (QCheckBox* b : perms_.boxes)
        connect(b, &QCheckBox::clicked, this, [this] { singleFilePropertiesRecalcClick(); });

    ok_ = new QPushButton("OK", this);
    ok_->setObjectName("okButton");
    cancel_ = new QPushButton("Cancel", this);
    cancel_->setObjectName("cancelButton");
    cancel_->setAutoDefault(false);
    bindDialogKeys(this, ok_, cancel_);
    connect(ok_, &QPushButton::clicked, this, [this] { leave("OK"); });
    connect(cancel_, &QPushButton::clicked, this, &FilePropertiesWindow::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(14, 14, 14, 12);
    outer->setSpacing(14);
    outer->addLayout(grid);
    outer->addLayout(buttons);
    // A dialog border: the form is as large as its contents, whichever rows it shows.
    outer->setSizeConstraint(QLayout::SetFixedSize);
}

FilePropertiesWindow::~FilePropertiesWindow() {
    if (reply_)
        reply_->abandon();
}

void FilePropertiesWindow::ask(const PropertiesInfo& info, const QIcon& icon,
                               std::shared_ptr<AnswerSlot<PropertiesAnswer>> reply) {
    if (reply_)
        reply_->abandon();
    reply_ = std::move(reply);
    name_->setEnabled(info.nameEditable);
    icon_->setPixmap(icon.pixmap(kIconSize, kIconSize));
    setWindowTitle(QString::fromStdString(info.itemName + " Properties"));
    name_->setText(QString::fromStdString(info.itemName));
    setFact(type_, info.typeText);
    setFact(opensWith_, info.opensWith);
    setFact(location_, info.locationText);
    setFact(size_, info.sizeText);
    setFact(date_, info.dateText);
    perms_.setFlags(info.permissions);
    perms_.numeric->setText(QString::fromStdString(info.numericText));
    show();
    raise();
    activateWindow();
    name_->setFocus();
    name_->selectAll();
}

void FilePropertiesWindow::abandonQuestion() {
    if (auto reply = std::move(reply_))
        reply->abandon();
    hide();
}

void FilePropertiesWindow::singleFilePropertiesRecalcClick() {
    perms_.recalc();
}

void FilePropertiesWindow::leave(const char* word) {
    if (auto reply = std::move(reply_))
        reply->answer(PropertiesAnswer{word, name_->text().toStdString(),
                                       perms_.numeric->text().toStdString(), false});
    hide();
}

void FilePropertiesWindow::reject() {
    leave("CANCEL");
}

void FilePropertiesWindow::closeEvent(QCloseEvent* event) {
    // The same form serves the next question: it is only hidden.
    event->ignore();
    leave("CANCEL");
}

} // namespace tandrel
