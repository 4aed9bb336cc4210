#include "viewer/TextEditorWindow.h"

#include "platform/version/Version.h"
#include "qtplatform/shell/HelpPages.h"
#include "qtplatform/shell/HelpTopics.h"
#include "ui_TextEditorWindow.h"
#include "viewer/EditorAboutBox.h"
#include "viewer/ProgramIcon.h"
#include "viewer/TextFileCodec.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <cstdio>
#include <cstdlib>

namespace tandrel::viewer {

namespace {

const char kCloseQuestion[] =
    "The document has changed since it was opened, would you like to save the changes?";

QString quoted(const QString& path) {
    return QLatin1Char('"') + path + QLatin1Char('"');
}

} // namespace

TextEditorWindow::TextEditorWindow(QStringList arguments, QWidget* parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::TextEditorWindow>()),
      arguments_(std::move(arguments)), boxes_(EditorBoxes::standard()), exitProcess_([](int code) {
          // At once, as the session program expects: nothing is left to tidy up, and Qt's
          // teardown would only delay the end it is waiting for.
          std::fflush(nullptr);
          std::_Exit(code);
      }) {
    ui_->setupUi(this);
    setWindowIcon(programIcon());
    // Files edited here are mostly configuration and scripts: their columns line up only in a
    // fixed-pitch font.
    ui_->textEdit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    aboutBox_ = new EditorAboutBox(this);

    connect(ui_->textEdit, &QPlainTextEdit::textChanged, this, &TextEditorWindow::Memo1Change);
    connect(ui_->Save1, &QAction::triggered, this, [this] { Save1Click(); });
    connect(ui_->Close1, &QAction::triggered, this, &TextEditorWindow::Close1Click);
    connect(ui_->Help2, &QAction::triggered, this, &TextEditorWindow::Help2Click);
    connect(ui_->About1, &QAction::triggered, this, &TextEditorWindow::About1Click);

    // The file is loaded once the window is up, so that a slow disk or an error box never
    // leaves the user looking at nothing.
    openTimer_.setSingleShot(true);
    openTimer_.setInterval(70);
    connect(&openTimer_, &QTimer::timeout, this, &TextEditorWindow::openTimerTimer);
    openTimer_.start();
}

TextEditorWindow::~TextEditorWindow() = default;

void TextEditorWindow::setBoxes(EditorBoxes boxes) {
    boxes_ = std::move(boxes);
}

void TextEditorWindow::setProcessExit(std::function<void(int)> exitProcess) {
    exitProcess_ = std::move(exitProcess);
}

bool TextEditorWindow::isReadOnlyDocument() const {
    return ui_->textEdit->isReadOnly();
}

void TextEditorWindow::showCaption() {
    QString caption = QStringLiteral("Tandpeek - ") + QFileInfo(documentPath_).fileName();
    if (modified_)
        caption += QStringLiteral(" *");
    setWindowTitle(caption);
}

// A file that could not be read is not edited either: a save would create it anew, or
// overwrite a file whose content was never seen.
void TextEditorWindow::refuseEditing(const QString& why) {
    ui_->textEdit->setReadOnly(true);
    ui_->Save1->setEnabled(false);
    // A lasting label: a status message would go as soon as a menu item shows its tip.
    auto* label = new QLabel(why, ui_->statusBar);
    label->setContentsMargins(4, 0, 0, 0);
    ui_->statusBar->addWidget(label);
}

void TextEditorWindow::openTimerTimer() {
    openTimer_.stop();
    if (loaded_)
        return;
    loaded_ = true;
    if (arguments_.isEmpty() || arguments_.first().isEmpty()) {
        refuseEditing(QStringLiteral("No file"));
        boxes_.error(this, QStringLiteral("Tandpeek was started without a file to open.\n\n"
                                          "Usage: tandpeek FILE"));
        return;
    }
    documentPath_ = QFileInfo(arguments_.first()).absoluteFilePath();
    const ReadResult read = readTextFile(documentPath_);
    if (!read.error.isEmpty()) {
        refuseEditing(QStringLiteral("Not loaded"));
        boxes_.error(this, QStringLiteral("Tandpeek could not open %1:\n%2")
                               .arg(quoted(documentPath_), read.error));
        return;
    }
    ui_->textEdit->setPlainText(read.decoded.text);
    format_ = read.decoded.format;
    // Loading itself is a change of the text; only what the user does afterwards counts.
    modified_ = false;
    showCaption();
    if (read.decoded.readOnly) {
        refuseEditing(QStringLiteral("Read-only: the file contains zero bytes"));
        boxes_.warn(this,
                    QStringLiteral("%1 contains zero bytes, so it is not a plain text file.\n\n"
                                   "Tandpeek shows it read-only (each zero byte as %2) and will "
                                   "not save it: the file stays exactly as it is.")
                        .arg(quoted(QFileInfo(documentPath_).fileName()), QChar(0xfffd)));
    }
}

void TextEditorWindow::Memo1Change() {
    modified_ = true;
    if (!documentPath_.isEmpty())
        showCaption();
}

bool TextEditorWindow::Save1Click() {
    if (isReadOnlyDocument() || documentPath_.isEmpty())
        return false;
    // toPlainText() would turn non-breaking spaces into blanks; the raw text keeps every
    // character and only marks line ends with the paragraph separator.
    QString text = ui_->textEdit->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    if (const auto bad = findUnencodable(text, format_.encoding)) {
        const QString why = format_.encoding == TextEncoding::Latin1
                                ? QStringLiteral("has no single-byte form, and this file keeps "
                                                 "one byte per character")
                                : QStringLiteral("is half of a character and can't be written "
                                                 "as UTF-8");
        boxes_.error(this, QStringLiteral("Tandpeek could not save %1:\nthe character \"%2\" in "
                                          "line %3 %4. Replace it and save again.")
                               .arg(quoted(documentPath_), bad->character)
                               .arg(bad->line)
                               .arg(why));
        return false;
    }
    const QString why = writeTextFile(documentPath_, text, format_);
    if (!why.isEmpty()) {
        boxes_.error(this, QStringLiteral("Tandpeek could not save %1:\n%2\n\nThe file is as it "
                                          "was, and your changes are still here.")
                               .arg(quoted(documentPath_), why));
        return false;
    }
    modified_ = false;
    showCaption();
    return true;
}

void TextEditorWindow::Close1Click() {
    // Nothing typed into a document that can't be saved is worth a question.
    if (modified_ && !isReadOnlyDocument()) {
        switch (boxes_.askSave(this, QLatin1String(kCloseQuestion))) {
        case SaveAnswer::Cancel:
            return;
        case SaveAnswer::Yes:
            if (!Save1Click())
                return;
            break;
        case SaveAnswer::No:
            break;
        }
    }
    exitProcess_(0);
}

void TextEditorWindow::closeEvent(QCloseEvent* event) {
    // The window never closes by itself: either the process ends, or the user chose to stay.
    event->ignore();
    Close1Click();
}

void TextEditorWindow::Help2Click() {
    showHelpTopic(QLatin1String(help::kTextEditor), this);
}

void TextEditorWindow::About1Click() {
    const std::string version =
        platform::readStamp(QCoreApplication::applicationFilePath().toStdString());
    aboutBox_->setVersion(QString::fromStdString(version));
    aboutBox_->exec();
}

} // namespace tandrel::viewer
