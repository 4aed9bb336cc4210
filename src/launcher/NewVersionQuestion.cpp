/*
 * Shows a non-modal offer of a newer version and keeps the user's one answer in the hidden
 * answerEdit field. ask() fills the labels, remembers the server address and resets the field to
 * the sentinel. The Yes button, the No button, the close box and Escape all lead to setAnswer.
 * setAnswer takes only the first answer after each ask and emits answered once for it. The
 * changelog link builds its address from the remembered server address and the offered version
 * shown in the dialog.
 */
#include "launcher/NewVersionQuestion.h"

#include "launcher/ProgramIcon.h"
#include "launcher/UpdateRules.h"
#include "qtplatform/shell/Browser.h"
#include "qtplatform/windows/DialogKeys.h"
#include "ui_NewVersionQuestion.h"

#include <QCloseEvent>
#include <QUrl>
#include <QUrlQuery>

namespace tandrel::launcher {

namespace {
const QString kNoneSelected = QStringLiteral("NONE_SELECTED");
}

QString changelogAddress(const QString& serverAddress, const QString& version) {
    QString base = serverAddress;
    while (base.endsWith(u'/'))
        base.chop(1);
    QUrl url(base + QLatin1String(kChangelogPath.data(), qsizetype(kChangelogPath.size())));
    QUrlQuery query;
    // Fully encoded: the version text comes from the server and may hold any character.
    query.addQueryItem(QStringLiteral("version"),
                       QString::fromLatin1(QUrl::toPercentEncoding(version)));
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

NewVersionQuestion::NewVersionQuestion(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::NewVersionQuestion>()) {
    ui_->setupUi(this);
    setWindowIcon(programIcon());
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The sentinel is in place from construction, so answer() before any ask reports that nothing
    // has been chosen.
    ui_->answerEdit->setText(kNoneSelected);
    connect(ui_->yesButton, &QPushButton::clicked, this, &NewVersionQuestion::Button1Click);
    connect(ui_->noButton, &QPushButton::clicked, this, &NewVersionQuestion::Button2Click);
    bindDialogKeys(this, ui_->yesButton, ui_->noButton);
    connect(ui_->changelogLink, &QLabel::linkActivated, this, &NewVersionQuestion::Label1Click);
}

NewVersionQuestion::~NewVersionQuestion() = default;

void NewVersionQuestion::ask(const QString& installed, const QString& offered,
                             const QString& serverAddress) {
    serverAddress_ = serverAddress;
    ui_->currentVersion->setText(installed);
    ui_->newVersion->setText(offered);
    // QUrl gives an empty host for an empty or scheme-less address. The line then falls back to
    // the wording without a source.
    const QString host = QUrl(serverAddress).host();
    ui_->sourceLine->setText(
        host.isEmpty() ? QStringLiteral("The new version available is:")
                       : QStringLiteral("The new version available from %1 is:").arg(host));
    // The reset is needed because setAnswer ignores every call once the field holds an answer.
    ui_->answerEdit->setText(kNoneSelected);
    ui_->yesButton->setFocus();
    show();
    raise();
    activateWindow();
}

QString NewVersionQuestion::answer() const {
    return ui_->answerEdit->text();
}

void NewVersionQuestion::Button1Click() {
    setAnswer(QStringLiteral("YES"));
}

void NewVersionQuestion::Button2Click() {
    setAnswer(QStringLiteral("NO"));
}

void NewVersionQuestion::Label1Click() {
    // The version comes from the label that ask filled, so the link shows the changelog of the
    // version on offer.
    openInDefaultBrowser(changelogAddress(serverAddress_, ui_->newVersion->text()), this);
}

void NewVersionQuestion::closeEvent(QCloseEvent* event) {
    // Without an answer the update thread would wait for ever: closing means "no".
    if (ui_->answerEdit->text() == kNoneSelected)
        Button2Click();
    QDialog::closeEvent(event);
}

// Escape and other rejections answer "NO" only when no answer exists yet. An earlier "YES" stays.
void NewVersionQuestion::reject() {
    if (ui_->answerEdit->text() == kNoneSelected)
        Button2Click();
    QDialog::reject();
}

void NewVersionQuestion::setAnswer(const QString& text) {
    // The first answer wins: later clicks, or a close after "YES", neither change the field nor
    // emit again.
    if (ui_->answerEdit->text() != kNoneSelected)
        return;
    ui_->answerEdit->setText(text);
    Q_EMIT answered(text);
}

} // namespace tandrel::launcher
