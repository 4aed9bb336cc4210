#pragma once
// The pane of FTP messages: the session's conversation as coloured lines. It keeps the last
// kMaxLines lines of the session; the user's Clear empties it.

#include <QColor>
#include <QPlainTextEdit>
#include <memory>

class QAction;
class QMenu;
class QTimer;

namespace tandrel {

class LogFile;

class MessagePane : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int kMaxLines = 20000;
    static constexpr int kMaxLineChars = 4096;
    // How long the screen may lag behind the lines: below what a reader notices, and long
    // enough that a stream of lines (several per file of a folder of small files) is painted
    // once per interval instead of once per line, which cost more than the transfers.
    static constexpr int kPaintIntervalMs = 40;

    explicit MessagePane(QWidget* parent = nullptr);

    // Adds a line at the end in `color`. A user who has text selected keeps the selection and
    // the view; otherwise the view follows the new line.
    void appendLine(const QString& text, const QColor& color);
    // A line of the window's own, in the colour the last line had.
    void appendOwnLine(const QString& text);
    // From now on every line added also goes to `log`; a log that can't be written says so
    // once, in red, in the pane only.
    void setLogFile(std::shared_ptr<LogFile> log) { log_ = std::move(log); }

    // The pop-up menu, its items enabled for the pane's current text.
    QMenu* popupMenu();
    QAction* clearAction() const { return clear_; }
    QAction* copyAction() const { return copy_; }

    // Copy to clipboard: the selection, or everything when nothing is selected.
    void copyToClipboard();

Q_SIGNALS:
    void refreshRequested();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showLine(const QString& text, const QColor& color);
    void holdPainting();
    void updateActions();

    QMenu* menu_ = nullptr;
    QAction* clear_ = nullptr;
    QAction* copy_ = nullptr;
    QTimer* paintLater_ = nullptr;
    QColor lastColor_ = Qt::black;
    std::shared_ptr<LogFile> log_;
};

} // namespace tandrel
