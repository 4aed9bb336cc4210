/*
 * Shows a server's HELP answer in a non-modal window as unwrapped, fixed-width, blue plain text,
 * with a single OK button. setShown(true) empties the text and brings the window forward, setLines
 * then fills it, and setShown(false) or OK only hides it. OK is connected to QDialog::reject,
 * which hides a dialog without destroying it.
 */
#include "core/dialogs/ServerHelpWindow.h"

#include "qtplatform/windows/DialogKeys.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace tandrel {

ServerHelpWindow::ServerHelpWindow(QWidget* parent) : QDialog(parent) {
    setObjectName("serverHelpWind");
    setWindowTitle("Server HELP");
    setModal(false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    text_ = new QTextEdit(this);
    text_->setObjectName("answerText");
    text_->setAccessibleName("Server's answer");
    text_->setReadOnly(true);
    text_->setAcceptRichText(false);
    // Servers line their command tables up in columns: keep the lines whole and fixed-width.
    text_->setLineWrapMode(QTextEdit::NoWrap);
    text_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont font("Courier");
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    // Courier may be missing or resolve to a proportional face. QFontInfo reports the font
    // actually matched, and only when that is not fixed-pitch is the system's fixed font used
    // instead.
    if (!QFontInfo(font).fixedPitch())
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    text_->setFont(font);
    QPalette pal = text_->palette();
    pal.setColor(QPalette::Text, Qt::blue);
    text_->setPalette(pal);

    ok_ = new QPushButton("OK", this);
    ok_->setObjectName("okButton");
    bindDialogKeys(this, ok_, ok_);
    // OK and Esc both just put the window away.
    connect(ok_, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    auto* box = new QVBoxLayout(this);
    box->addWidget(text_, 1);
    box->addLayout(buttons);
    resize(560, 400);
}

void ServerHelpWindow::setShown(bool show) {
    if (!show) {
        hide();
        return;
    }
    // The old answer is cleared before showing, so a previous HELP does not stay visible while the
    // new lines are awaited. setLines is expected to follow.
    text_->clear();
    this->show();
    // raise() brings the window forward even when it was already visible behind the session
    // window.
    raise();
}

void ServerHelpWindow::setLines(const std::vector<std::string>& lines) {
    QStringList text;
    for (const auto& line : lines)
        text << QString::fromStdString(line);
    text_->setTextColor(Qt::blue);
    // Entries are joined with '\n', so each one becomes one line and an empty vector leaves the
    // window empty. Plain text keeps any '<' or '&' from the server literal.
    text_->setPlainText(text.join('\n'));
}

} // namespace tandrel
