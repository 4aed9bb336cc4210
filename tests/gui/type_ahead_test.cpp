// Typing the start of a name in the file list: every key typed within the desktop's key interval
// adds to one prefix, as in a file manager; typed through the window, as a user types.
#include "core/engine/Listing.h"
#include "core/window/FileListModel.h"
#include "core/window/FileListView.h"
#include "core/window/TypeAhead.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QThread>
#include <QTreeView>
#include <QWindow>
#include <cctype>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>

using namespace tandrel;

namespace {

struct TypedCase {
    const char* what;
    std::vector<std::pair<const char*, qint64>> keys; // text and ms since the key before
    QString prefix;
    bool fromNext;
};

const TypedCase kTypedCases[] = {
    {"a first key starts a search past the current row", {{"f", -1}}, "f", true},
    {"keys within the interval make one prefix",
     {{"f", -1}, {"i", 10}, {"l", 10}, {"e", 10}, {"0", 10}, {"3", 10}},
     "file03",
     false},
    {"a pause starts over", {{"f", -1}, {"i", 10}, {"x", 1000}}, "x", true},
    {"one key again and again steps on", {{"f", -1}, {"f", 10}, {"f", 10}}, "f", true},
    {"a blank inside a name belongs to it", {{"a", -1}, {" ", 10}, {"b", 10}}, "a b", false},
};

TEST(TypeAhead, KeysWithinTheIntervalMakeOnePrefix) {
    for (const TypedCase& c : kTypedCases) {
        TypeAhead typeAhead;
        TypeAhead::Search last;
        for (const auto& [text, since] : c.keys)
            last = typeAhead.typed(QString::fromLatin1(text), since, 400);
        EXPECT_EQ(last.prefix, c.prefix) << c.what;
        EXPECT_EQ(last.fromNext, c.fromNext) << c.what;
    }
}

TEST(TypeAhead, FindsTheFirstMatchFromTheStartRowRoundToTheTop) {
    const QStringList names = {"alpha", "Beta", "bravo", "charlie"};
    auto nameOf = [&](int row) { return names[row]; };
    EXPECT_EQ(findByPrefix(4, 0, "b", nameOf), 1) << "case is ignored";
    EXPECT_EQ(findByPrefix(4, 2, "b", nameOf), 2);
    EXPECT_EQ(findByPrefix(4, 3, "b", nameOf), 1) << "round to the top";
    EXPECT_EQ(findByPrefix(4, 0, "bra", nameOf), 2);
    EXPECT_EQ(findByPrefix(4, 0, "delta", nameOf), -1);
    EXPECT_EQ(findByPrefix(0, 0, "a", nameOf), -1);
}

std::shared_ptr<const Listing> numberedFiles(int count) {
    auto listing = std::make_shared<Listing>();
    for (int i = 0; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "file%05d", i);
        ListingRow row;
        row.name = name;
        row.size = i;
        listing->add(row, LineTrace::Off);
    }
    return listing;
}

// Through the window system, into the control with the focus, one key after the other.
void typeInto(QWindow* window, const char* text) {
    for (const char* c = text; *c; ++c)
        QTest::keyClick(window, *c);
}

std::string currentName(const FileListView& view) {
    const QModelIndex current = view.detailsView()->currentIndex();
    return current.isValid() ? view.model()->rowAt(current.row()).name : std::string();
}

TEST(TypeAhead, AWholeNameTypedInABigFolderGoesToThatFile) {
    testsupport::TempRegistry registry;
    FileListView view;
    view.resize(600, 400);
    view.showListing(numberedFiles(5000), "/");
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.detailsView()->setFocus(Qt::OtherFocusReason);

    typeInto(view.windowHandle(), "file03000");
    EXPECT_EQ(currentName(view), "file03000");
    EXPECT_EQ(view.selectedRows(), std::vector<int>{view.model()->rowOfName("file03000")});

    // After a pause the next keys start a new name.
    QTest::qWait(QApplication::keyboardInputInterval() + 100);
    typeInto(view.windowHandle(), "file04");
    EXPECT_EQ(currentName(view), "file04000");
}

// A slow machine: the list takes longer over each key than the key interval. The user still
// typed the name in one go, as the window system's time stamps of the keys show.
class SlowKeys : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress)
            QThread::msleep(static_cast<unsigned long>(QApplication::keyboardInputInterval()) + 50);
        return false;
    }
};

TEST(TypeAhead, AListSlowerThanTheUserStillFollowsTheWholeName) {
    testsupport::TempRegistry registry;
    FileListView view;
    view.showListing(numberedFiles(5000), "/");
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QTreeView* list = view.detailsView();
    list->setFocus(Qt::OtherFocusReason);
    SlowKeys slow;
    list->installEventFilter(&slow);

    quint64 stamp = 1000000;
    for (const char c : std::string("file03000")) {
        const QString text(QChar::fromLatin1(c));
        const int key = std::isdigit(static_cast<unsigned char>(c)) ? Qt::Key_0 + (c - '0')
                                                                    : Qt::Key_A + (c - 'a');
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        press.setTimestamp(stamp += 30); // a brisk typist: 30 ms from key to key
        QApplication::sendEvent(list, &press);
    }
    EXPECT_EQ(currentName(view), "file03000");
}

} // namespace
