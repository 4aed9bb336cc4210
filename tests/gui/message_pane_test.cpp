// The pane of FTP messages: new lines never take the user's selection or view away, and the
// pop-up menu offers Clear and Copy only when there is something to act on.
#include "core/window/MessagePane.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <gtest/gtest.h>

using tandrel::MessagePane;

namespace {

// Counts the paint events that reach the watched widget and passes each one on unchanged, so
// painting goes on as usual.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

class MessagePaneTest : public ::testing::Test {
protected:
    // Showing the pane and running pending events gives it a size, so scroll ranges and paints are
    // real before each test starts.
    void SetUp() override {
        pane.resize(400, 120);
        pane.show();
        QApplication::processEvents();
    }
    void fill(int lines) {
        for (int i = 0; i < lines; ++i)
            pane.appendLine(QString("200 line %1").arg(i), Qt::darkGreen);
    }
    // Puts the anchor at from and the cursor at to; select(5, 8) on "USER joe" selects "joe".
    void select(int from, int to) {
        QTextCursor c = pane.textCursor();
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        pane.setTextCursor(c);
    }
    MessagePane pane;
};

TEST_F(MessagePaneTest, EachLineKeepsItsOwnColour) {
    pane.appendLine("USER joe", Qt::blue);
    pane.appendLine("331 Password required", Qt::darkGreen);
    // The window's own line is expected in dark green, like a server reply, so the last-block
    // check also covers appendOwnLine.
    pane.appendOwnLine("A line of the window");
    const QTextBlock first = pane.document()->firstBlock();
    ASSERT_EQ(pane.document()->blockCount(), 3);
    EXPECT_EQ(first.text(), "USER joe");
    EXPECT_EQ(first.begin().fragment().charFormat().foreground().color(), QColor(Qt::blue));
    const QTextBlock last = pane.document()->lastBlock();
    EXPECT_EQ(last.begin().fragment().charFormat().foreground().color(), QColor(Qt::darkGreen));
}

TEST_F(MessagePaneTest, WithoutASelectionTheViewFollowsNewLines) {
    fill(60);
    QScrollBar* bar = pane.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST_F(MessagePaneTest, ASelectionAndTheViewStayWhileLinesArrive) {
    fill(60);
    QScrollBar* bar = pane.verticalScrollBar();
    select(10, 25);
    // Scrolls away from the selection, so the test can check that the view, and not only the
    // selection, stays put.
    bar->setValue(bar->maximum() / 3); // the user scrolled away from the selection
    const int view = bar->value();
    const QString selected = pane.textCursor().selectedText();

    // Forty more lines must leave both the selection and the scroll position exactly as they were.
    fill(40);

    EXPECT_EQ(pane.textCursor().selectionStart(), 10);
    EXPECT_EQ(pane.textCursor().selectionEnd(), 25);
    EXPECT_EQ(pane.textCursor().selectedText(), selected);
    EXPECT_EQ(bar->value(), view);
}

// Lines come one event at a time while a folder of small files goes by: the pane takes each
// at once but paints once per interval, not once per line, and then shows the last one.
TEST_F(MessagePaneTest, AStreamOfLinesIsPaintedOncePerIntervalNotPerLine) {
    PaintCounter counter;
    pane.viewport()->installEventFilter(&counter);
    QElapsedTimer streaming;
    streaming.start();
    constexpr int kLines = 300;
    for (int i = 0; i < kLines; ++i) {
        pane.appendLine(QString("226 file %1").arg(i), Qt::darkGreen);
        // Processing events after each line delivers them one event at a time, as in a real
        // transfer.
        QApplication::processEvents();
    }
    const qint64 took = streaming.elapsed();
    EXPECT_EQ(pane.document()->blockCount(), kLines);
    // The bound is one paint per elapsed interval plus two for the ends. For example, 500 ms at an
    // interval of 100 allows at most 7 paints.
    EXPECT_LE(counter.paints, took / MessagePane::kPaintIntervalMs + 2) << took << " ms";

    const int before = counter.paints;
    // Waiting three intervals lets the held-back paint happen, after which updates are on again
    // and the view rests on the last line.
    QTest::qWait(3 * MessagePane::kPaintIntervalMs);
    EXPECT_GT(counter.paints, before);
    EXPECT_TRUE(pane.updatesEnabled());
    EXPECT_EQ(pane.verticalScrollBar()->value(), pane.verticalScrollBar()->maximum());
}

TEST_F(MessagePaneTest, PopupItemsNeedTextThatIsNotOnlyBlanks) {
    struct Row {
        QString content;
        bool enabled;
    };
    // Text made only of spaces and tabs counts as empty, just like no text at all.
    for (const Row& row : {Row{"", false}, Row{"   ", false}, Row{" \t ", false},
                           Row{"220 Ready", true}, Row{"  x ", true}}) {
        pane.clear();
        if (!row.content.isEmpty())
            pane.appendLine(row.content, Qt::black);
        // Opening the menu is what sets whether its items are enabled.
        pane.popupMenu();
        EXPECT_EQ(pane.clearAction()->isEnabled(), row.enabled) << row.content.toStdString();
        EXPECT_EQ(pane.copyAction()->isEnabled(), row.enabled) << row.content.toStdString();
    }
}

TEST_F(MessagePaneTest, CopyTakesTheSelectionOrElseEverything) {
    pane.appendLine("USER joe", Qt::blue);
    pane.appendLine("331 Password required", Qt::darkGreen);
    pane.popupMenu(); // opening the menu is what enables its items
    pane.copyAction()->trigger();
    // With no selection, Copy takes every line, joined by \n with no trailing newline.
    EXPECT_EQ(QApplication::clipboard()->text(), "USER joe\n331 Password required");
    select(5, 8);
    QTest::keyClick(&pane, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "joe");
}

TEST_F(MessagePaneTest, ControlXClearsThePane) {
    pane.appendLine("220 Ready", Qt::darkGreen);
    QTest::keyClick(&pane, Qt::Key_X, Qt::ControlModifier);
    EXPECT_TRUE(pane.toPlainText().isEmpty());
}

} // namespace
