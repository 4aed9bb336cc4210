#include "core/window/MessagePane.h"

#include "shared/LogFile.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTimer>

namespace tandrel {

MessagePane::MessagePane(QWidget* parent) : QPlainTextEdit(parent) {
    setObjectName("messagePane");
    setAccessibleName(tr("FTP messages"));
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap); // server replies line up in columns
    // A server that talks without end must not fill the memory: the oldest lines go first
    // (the message log file, when on, keeps everything).
    document()->setMaximumBlockCount(kMaxLines);
    // Nobody edits the pane: an undo history would only keep every line a second time.
    document()->setUndoRedoEnabled(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSize(std::max(mono.pointSize() - 1, 8));
    setFont(mono);
    paintLater_ = new QTimer(this);
    paintLater_->setSingleShot(true);
    paintLater_->setInterval(kPaintIntervalMs);
    connect(paintLater_, &QTimer::timeout, this, [this] { setUpdatesEnabled(true); });

    menu_ = new QMenu(this);
    menu_->setObjectName("textMsgPop");
    clear_ = menu_->addAction(tr("Clear"));
    clear_->setObjectName("clearAction");
    clear_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    copy_ = menu_->addAction(tr("Copy to clipboard"));
    copy_->setObjectName("copyToClipboardAction");
    copy_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    // The pane itself handles the keys (keyPressEvent); the shortcuts only label the menu.
    for (QAction* a : {clear_, copy_})
        a->setShortcutContext(Qt::WidgetShortcut);
    connect(clear_, &QAction::triggered, this, [this] {
        if (!toPlainText().trimmed().isEmpty())
            clear();
    });
    connect(copy_, &QAction::triggered, this, [this] {
        if (!toPlainText().trimmed().isEmpty())
            copyToClipboard();
    });
    updateActions();
}

void MessagePane::appendLine(const QString& text, const QColor& color) {
    showLine(text, color);
    if (!log_)
        return;
    if (const auto error = log_->append(text.toStdString()))
        showLine(QString::fromStdString(*error), Qt::red);
}

// The document takes every line at once, so its text is always whole; only the painting waits.
void MessagePane::holdPainting() {
    if (paintLater_->isActive())
        return;
    setUpdatesEnabled(false);
    paintLater_->start();
}

void MessagePane::showLine(const QString& rawText, const QColor& color) {
    holdPainting();
    // One line of a broken server can be 64 KB; the pane shows its start.
    const QString text =
        rawText.size() > kMaxLineChars ? rawText.left(kMaxLineChars) + "..." : rawText;
    QScrollBar* bar = verticalScrollBar();
    const int scrollBefore = bar->value();
    // The user's cursor and selection stay where they are: the new line goes in after them.
    const bool selecting = textCursor().hasSelection();

    QTextCursor end(document()->lastBlock());
    end.movePosition(QTextCursor::EndOfBlock);
    QTextCharFormat format;
    format.setForeground(color);
    if (!document()->isEmpty())
        end.insertBlock();
    end.insertText(text, format);
    lastColor_ = color;

    if (selecting)
        bar->setValue(scrollBefore); // the user is reading or copying: leave the view alone
    else
        bar->setValue(bar->maximum());
}

void MessagePane::appendOwnLine(const QString& text) {
    appendLine(text, lastColor_);
}

QMenu* MessagePane::popupMenu() {
    updateActions();
    return menu_;
}

void MessagePane::copyToClipboard() {
    const QTextCursor c = textCursor();
    const QString text = c.hasSelection() ? c.selection().toPlainText() : toPlainText();
    QApplication::clipboard()->setText(text);
}

void MessagePane::contextMenuEvent(QContextMenuEvent* event) {
    popupMenu()->exec(event->globalPos());
}

void MessagePane::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F5 && event->modifiers() == Qt::NoModifier) {
        Q_EMIT refreshRequested();
        return;
    }
    // Ctrl+C and Ctrl+X are the pane's own actions, with the menu's enabling rule; the
    // built-in copy would only ever copy the selection.
    if (event->modifiers() == Qt::ControlModifier &&
        (event->key() == Qt::Key_C || event->key() == Qt::Key_X)) {
        updateActions();
        QAction* action = event->key() == Qt::Key_C ? copy_ : clear_;
        if (action->isEnabled())
            action->trigger();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void MessagePane::updateActions() {
    const bool hasText = !toPlainText().trimmed().isEmpty();
    clear_->setEnabled(hasText);
    copy_->setEnabled(hasText);
}

} // namespace tandrel
