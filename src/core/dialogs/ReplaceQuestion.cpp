/*
 * One window per session asks the replace question. ask fills the labels, abandons any older slot,
 * stores the new one and shows the window without blocking. Each of the five buttons answers with
 * its own caption through leaveSection, which then hides the window. Esc answers "No", the close
 * box "No to All", and abandonQuestion and the destructor abandon the slot without an answer.
 * Moving the slot out before answering means a question is answered at most once.
 */
#include "core/dialogs/ReplaceQuestion.h"

#include "qtplatform/windows/DialogKeys.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeDatabase>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace tandrel {

namespace {

constexpr int kWarningSize = 36;
constexpr int kTypeIconSize = 32;

} // namespace

// Icons are tried in this order: the type's own, its generic one, the theme's "text-x-generic",
// and the style's file icon. The MIME database is built on the first call and then reused.
QIcon fileTypeIcon(const QString& fileName) {
    static const QMimeDatabase db;
    const QMimeType type = db.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    const QIcon generic = QIcon::fromTheme(
        "text-x-generic", QApplication::style()->standardIcon(QStyle::SP_FileIcon));
    return QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName(), generic));
}

ReplaceQuestion::ReplaceQuestion(QWidget* parent) : QDialog(parent) {
    setObjectName("overWriteWind");
    setWindowTitle("Confirm File Replace");
    setModal(false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* warning = new QLabel(this);
    warning->setObjectName("warningImage");
    warning->setPixmap(
        QIcon::fromTheme("dialog-warning", style()->standardIcon(QStyle::SP_MessageBoxWarning))
            .pixmap(kWarningSize, kWarningSize));
    warning->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    question_ = new QLabel(this);
    question_->setObjectName("questionLabel");
    question_->setWordWrap(true);
    question_->setTextFormat(Qt::PlainText);
    // Word wrap and a minimum width let a long question grow taller instead of wider.
    question_->setMinimumWidth(340);
    auto* replace = new QLabel("Would you like to replace the existing file", this);
    auto* withThis = new QLabel("with this one?", this);

    // One file's picture with its size and date beside it, indented under the question.
    auto fileRow = [this](QLabel*& icon, QLabel*& size, QLabel*& date, const char* names[3]) {
        icon = new QLabel(this);
        icon->setObjectName(names[0]);
        icon->setFixedSize(kTypeIconSize, kTypeIconSize);
        size = new QLabel(this);
        size->setObjectName(names[1]);
        date = new QLabel(this);
        date->setObjectName(names[2]);
        auto* grid = new QGridLayout;
        grid->setContentsMargins(24, 0, 0, 0);
        grid->setHorizontalSpacing(10);
        grid->setVerticalSpacing(0);
        grid->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
        grid->addWidget(size, 0, 1);
        grid->addWidget(date, 1, 1);
        grid->setColumnStretch(1, 1);
        return grid;
    };
    const char* existingNames[3] = {"existingIcon", "existingSizeLabel", "existingDateLabel"};
    const char* newNames[3] = {"newIcon", "newSizeLabel", "newDateLabel"};
    QGridLayout* existingRow = fileRow(existingIcon_, existingSize_, existingDate_, existingNames);
    QGridLayout* newRow = fileRow(newIcon_, newSize_, newDate_, newNames);

    auto* text = new QVBoxLayout;
    text->setSpacing(8);
    text->addWidget(question_);
    text->addSpacing(4);
    text->addWidget(replace);
    text->addLayout(existingRow);
    text->addWidget(withThis);
    text->addLayout(newRow);

    auto* top = new QHBoxLayout;
    top->setSpacing(14);
    top->addWidget(warning, 0, Qt::AlignTop);
    top->addLayout(text, 1);

    // Left to right as the user has always seen them; Yes is what Enter means.
    auto* buttons = new QHBoxLayout;
    // The stretch pushes all five buttons to the right edge.
    buttons->addStretch(1);
    resume_ = addAnswer("Resume", this);
    resume_->setObjectName("resumeButton");
    yesToAll_ = addAnswer("Yes to All", this);
    yesToAll_->setObjectName("yesToAllButton");
    yes_ = addAnswer("Yes", this);
    yes_->setObjectName("yesButton");
    no_ = addAnswer("No", this);
    no_->setObjectName("noButton");
    noToAll_ = addAnswer("No to All", this);
    noToAll_->setObjectName("noToAllButton");
    for (QPushButton* b : {resume_, yesToAll_, yes_, no_, noToAll_})
        buttons->addWidget(b);
    // "Yes" and "No" are the buttons passed here; "Yes" is the one that gets focus in ask.
    bindDialogKeys(this, yes_, no_);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 12);
    outer->setSpacing(16);
    outer->addLayout(top);
    outer->addLayout(buttons);
    outer->setSizeConstraint(QLayout::SetFixedSize);
}

ReplaceQuestion::~ReplaceQuestion() {
    if (reply_)
        reply_->abandon();
}

QPushButton* ReplaceQuestion::addAnswer(const char* word, QWidget* parent) {
    auto* b = new QPushButton(word, parent);
    // No button is auto-default, so moving focus between buttons does not change what Enter
    // presses.
    b->setAutoDefault(false);
    const std::string answer = word;
    // The caption itself is the answer: clicking "Yes to All" answers exactly "Yes to All".
    connect(b, &QPushButton::clicked, this, [this, answer] { leaveSection(answer); });
    return b;
}

void ReplaceQuestion::ask(const ToverWriteQuestion& q,
                          std::shared_ptr<AnswerSlot<std::string>> reply) {
    if (reply_)
        reply_->abandon();
    reply_ = std::move(reply);
    question_->setText(QString::fromStdString(q.questionText));
    existingSize_->setText(QString::fromStdString(q.existingSize));
    existingDate_->setText(QString::fromStdString(q.existingDate));
    newSize_->setText(QString::fromStdString(q.newSize));
    newDate_->setText(QString::fromStdString(q.newDate));
    // Resume is greyed whenever the question does not allow it.
    resume_->setEnabled(q.resumeAllowed);
    const QPixmap type =
        fileTypeIcon(QString::fromStdString(q.fileName)).pixmap(kTypeIconSize, kTypeIconSize);
    existingIcon_->setPixmap(type);
    newIcon_->setPixmap(type);
    show();
    raise();
    activateWindow();
    yes_->setFocus();
}

void ReplaceQuestion::abandonQuestion() {
    // Moving the slot out first leaves questionOpen false while abandon runs.
    if (auto reply = std::move(reply_))
        reply->abandon();
    hide();
}

void ReplaceQuestion::leaveSection(const std::string& word) {
    if (auto reply = std::move(reply_))
        reply->answer(word);
    hide();
}

void ReplaceQuestion::reject() {
    leaveSection("No");
}

void ReplaceQuestion::closeEvent(QCloseEvent* event) {
    // The same window serves the next question: it is only hidden.
    event->ignore();
    leaveSection("No to All");
}

} // namespace tandrel
