// Enter and Escape in every window that has a default or a cancel button, typed the way a user
// types them: through the window system into whatever control has the focus. Enter presses the
// default button and Escape the cancel button, whichever of the window's fields holds the focus.
#include "core/dialogs/AutoResumeQuestion.h"
#include "core/dialogs/CertificateDialog.h"
#include "core/dialogs/DeleteProgressWindow.h"
#include "core/dialogs/DirectDownloadDialog.h"
#include "core/dialogs/DirectUploadDialog.h"
#include "core/dialogs/ExecuteCommandDialog.h"
#include "core/dialogs/FilePropertiesWindow.h"
#include "core/dialogs/FxpProgressWindow.h"
#include "core/dialogs/HiddenItemsDialog.h"
#include "core/dialogs/HideItemDialog.h"
#include "core/dialogs/MultiPropertiesWindow.h"
#include "core/dialogs/PasswordPrompt.h"
#include "core/dialogs/ReplaceQuestion.h"
#include "core/dialogs/ServerHelpWindow.h"
#include "core/dialogs/ServerOptionsDialog.h"
#include "core/dialogs/SyncChoiceStep.h"
#include "core/dialogs/SyncCompareStep.h"
#include "core/dialogs/SyncFolderStep.h"
#include "core/dialogs/SyncResultStep.h"
#include "core/dialogs/SyncUpdateStep.h"
#include "core/dialogs/TransferProgressWindow.h"
#include "core/threaded/ParallelTransfersWindow.h"
#include "core/tips/TipWindow.h"
#include "core/window/SearchWindow.h"
#include "launcher/ConnectDialog.h"
#include "launcher/KeepAliveCommandDialog.h"
#include "launcher/NewVersionQuestion.h"
#include "launcher/SettingsDialog.h"
#include "launcher/SiteManager.h"
#include "support/QtPump.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <type_traits>
#include <utility>

using namespace tandrel;

namespace {

// One row per window under test; the expected button strings are compared with the texts of the
// pressed buttons, so mnemonics such as "&Yes" stay in the string as the button shows them, and
// `window` is only used to label failures.
struct KeyCase {
    const char* window;
    // Makes the window (owned by `owner`) ready to be shown.
    std::function<QWidget*(QWidget* owner)> make;
    const char* focus;  // the object name of the control the keys are typed into; null: as shown
    const char* enter;  // the button Enter presses
    const char* escape; // the button Escape presses
};

// Stubs every hook so the search window runs without a session: there is no engine, commands are
// refused, no session has a name, the address is "/", the folder picker returns an empty string,
// and message boxes answer No or do nothing.
SearchWindow::Hooks searchHooks() {
    SearchWindow::Hooks h;
    h.engine = [] { return nullptr; };
    h.doCommand = [](const SessionCommand&) { return false; };
    h.delayedCommand = [](const SessionCommand&, int) {};
    h.sessionCountOfName = [](const std::string&) { return 0; };
    h.addressText = [] { return std::string("/"); };
    h.enableSession = [](bool) {};
    h.pickFolder = [](QWidget*) { return QString(); };
    h.boxes = [] {
        MessageBoxes b;
        b.askYesNo = [](QWidget*, const QString&) { return false; };
        b.inform = b.error = [](QWidget*, const QString&) {};
        return b;
    };
    h.copyItems = [](bool) {};
    h.dragItems = [](const std::vector<std::string>&) {};
    return h;
}

// Maker for windows whose constructor takes only the owner.
template <class T> QWidget* plain(QWidget* owner) {
    return new T(owner);
}

// Looks a child up by object name and gives it text before the window is shown; a missing field
// fails the test without stopping it and yields null, and combo boxes get edit text because they
// have no setText.
template <class T> T* filled(QWidget* window, const char* name, const char* text) {
    auto* field = window->findChild<T*>(name);
    EXPECT_TRUE(field) << name;
    if (field) {
        if constexpr (std::is_same_v<T, QComboBox>)
            field->setEditText(text);
        else
            field->setText(text);
    }
    return field;
}

// When a row names one button for both keys, both Enter and Escape are expected to press that
// button. The search window is listed twice so that both of its fields are checked as focus
// targets.
const KeyCase kCases[] = {
    {"search window",
     [](QWidget* owner) -> QWidget* { return new SearchWindow(owner, searchHooks()); }, "nameEdit",
     "Search", "Close"},
    {"search window, start folder",
     [](QWidget* owner) -> QWidget* { return new SearchWindow(owner, searchHooks()); },
     "folderEdit", "Search", "Close"},
    {"overwrite question", plain<ReplaceQuestion>, nullptr, "Yes", "No"},
    {"auto-resume question", plain<AutoResumeQuestion>, nullptr, "&Yes", "&No"},
    {"transfer progress", plain<TransferProgressWindow>, nullptr, "Cancel", "Cancel"},
    {"delete progress", plain<DeleteProgressWindow>, nullptr, "Cancel", "Cancel"},
    {"server-to-server progress", plain<FxpProgressWindow>, nullptr, "Cancel", "Cancel"},
    {"file properties", plain<FilePropertiesWindow>, "nameEdit", "OK", "Cancel"},
    {"folder properties", plain<MultiPropertiesWindow>, "nameEdit", "OK", "Cancel"},
    {"password", plain<PasswordPrompt>, nullptr, "OK", "Cancel"},
    {"execute command",
     [](QWidget* owner) -> QWidget* {
         auto* w = new ExecuteCommandDialog(owner);
         // Puts a command into the combo box before Enter is typed into it.
         filled<QComboBox>(w, "commandCombo", "NOOP");
         return w;
     },
     "commandCombo", "Execute", "Cancel"},
    {"get file by name",
     [](QWidget* owner) -> QWidget* {
         auto* w = new DirectDownloadDialog(owner);
         // Both the local folder and the remote file are filled, so Download has a source and a
         // target.
         filled<QLineEdit>(w, "localFolderEdit", "/tmp/");
         filled<QLineEdit>(w, "remoteFileEdit", "a.txt");
         return w;
     },
     "remoteFileEdit", "Download", "Cancel"},
    {"put file by name",
     [](QWidget* owner) -> QWidget* {
         auto* w = new DirectUploadDialog(owner);
         filled<QLineEdit>(w, "localFileEdit", "/tmp/a.txt");
         return w;
     },
     "remoteFolderEdit", "Upload", "Cancel"},
    {"connection options", plain<ServerOptionsDialog>, nullptr, "OK", "Cancel"},
    {"hide item", plain<HideItemDialog>, nullptr, "OK", "Cancel"},
    {"hidden items", plain<HiddenItemsDialog>, nullptr, "OK", "Cancel"},
    {"server help", plain<ServerHelpWindow>, nullptr, "OK", "OK"},
    {"certificate", plain<CertificateDialog>, nullptr, "Cancel", "Cancel"},
    {"parallel transfers",
     [](QWidget* owner) -> QWidget* {
         ParallelTransfersWindow::Hooks hooks;
         // Any question the window asks is answered No, so no box is left open waiting for an
         // answer.
         hooks.ask = [](QWidget*, const QString&, bool) { return QMessageBox::No; };
         hooks.cancelAll = [] {};
         hooks.cancelSelected = [](CancelSelection) {};
         return new ParallelTransfersWindow(owner, hooks);
     },
     nullptr, "More", "Cancel"},
    {"tip of the day", plain<TipWindow>, nullptr, "Close", "Close"},
    {"synchronise, step 1", plain<SyncFolderStep>, nullptr, "Next", "Cancel"},
    {"synchronise, step 2", plain<SyncCompareStep>, nullptr, "Cancel", "Cancel"},
    {"synchronise, step 3", plain<SyncChoiceStep>, nullptr, "Start", "Cancel"},
    {"synchronise, step 4", plain<SyncUpdateStep>, nullptr, "Cancel", "Cancel"},
    {"synchronise, step 5", plain<SyncResultStep>, nullptr, "Close", "Close"},
    {"connect dialog", plain<launcher::ConnectDialog>, "initDirEdit", "&Connect", "Cancel"},
    {"settings dialog", plain<launcher::SettingsDialog>, nullptr, "OK", "Cancel"},
    {"keep-alive command",
     [](QWidget* owner) -> QWidget* {
         auto* w = new launcher::KeepAliveCommandDialog(owner);
         filled<QLineEdit>(w, "commandEdit", "NOOP");
         return w;
     },
     "commandEdit", "OK", "Cancel"},
    {"site manager",
     [](QWidget* owner) -> QWidget* {
         // The connect dialog is also parented to the owner, so it is destroyed with the owner at
         // the end of the loop iteration.
         auto* connect = new launcher::ConnectDialog(owner);
         return new launcher::SiteManager(connect, owner);
     },
     nullptr, "&Connect", "&Close"},
    {"update offer", plain<launcher::NewVersionQuestion>, nullptr, "Yes", "No"},
};

// Message boxes and file dialogs a pressed button opens are closed as a user would close them,
// so that a modal loop never stalls the test.
class ModalCloser {
public:
    // A pressed button may run a modal loop. Timers still fire inside that loop, so this check
    // runs and closes the box. Modal widgets of other types are left open, and with no modal
    // widget the casts yield null and nothing happens.
    ModalCloser() {
        QObject::connect(&timer_, &QTimer::timeout, [] {
            QWidget* modal = QApplication::activeModalWidget();
            if (qobject_cast<QMessageBox*>(modal) || qobject_cast<QFileDialog*>(modal))
                modal->close();
        });
        // Checks every 20 ms for as long as the closer lives, which is the whole first test.
        timer_.start(20);
    }

private:
    QTimer timer_;
};

class Presses {
public:
    // Only buttons that exist at construction are watched; buttons made later are not recorded.
    // The window is the context object, so the connections end when the window is destroyed.
    explicit Presses(QWidget* window) {
        for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
            // Pressed, not clicked: a click may change the button's text ("More" to "Less").
            QObject::connect(b, &QAbstractButton::pressed, window,
                             [this, b] { pressed_.push_back(b->text()); });
    }
    // The buttons pressed since the last call, as "A|B".
    std::string take() { return std::exchange(pressed_, {}).join('|').toStdString(); }

private:
    QStringList pressed_;
};

// Shows the window, puts the focus where the case says, and types `key` into the window.
void typeInto(QWidget* window, const KeyCase& c, Qt::Key key) {
    // Enter may have accepted and hidden the window, so it is shown again before Escape is typed.
    if (!window->isVisible())
        window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window)) << c.window;
    // With no focus name, the keys go to whichever control the window focused when shown.
    if (c.focus) {
        auto* field = window->findChild<QWidget*>(c.focus);
        ASSERT_TRUE(field) << c.window << ": no " << c.focus;
        field->setFocus(Qt::OtherFocusReason);
    }
    // The key goes to the QWindow rather than to a widget, so Qt routes it to the focused control
    // as it would route a real keystroke; processEvents then lets queued reactions to the key run
    // before presses are read.
    QTest::keyClick(window->windowHandle(), key);
    QApplication::processEvents();
}

} // namespace

TEST(WindowKeys, EnterPressesTheDefaultButtonAndEscapeTheCancelButton) {
    // Kept alive for the whole test, while every window in the table is made and shown.
    testsupport::TempRegistry registry;
    ModalCloser closer;
    for (const KeyCase& c : kCases) {
        // Each case gets a fresh, visible owner; it goes out of scope at the end of the iteration,
        // together with the windows made as its children.
        QWidget owner;
        owner.resize(640, 480);
        owner.show();
        QWidget* window = c.make(&owner);
        Presses presses(window);

        typeInto(window, c, Qt::Key_Return);
        EXPECT_EQ(presses.take(), c.enter) << c.window << ": Enter";

        typeInto(window, c, Qt::Key_Escape);
        EXPECT_EQ(presses.take(), c.escape) << c.window << ": Escape";
        // Hidden so that only one tested window is visible when the next case starts.
        window->hide();
    }
}

// A click in the result list takes the default role from "Search": Enter there opens the
// results, and back in the name box it searches again.
TEST(WindowKeys, TheSearchWindowsResultListTakesTheDefaultRole) {
    QWidget owner;
    owner.show();
    SearchWindow window(&owner, searchHooks());
    // Runs a search on "/" before the window is shown, so the result list has something to click.
    window.search("/");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    Presses presses(&window);
    QTreeWidget* list = window.results()->list();
    // Clicks near the top-left of the list's viewport, which moves the focus into the list.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClick(window.windowHandle(), Qt::Key_Return);
    // Enter in the list is expected to press no button at all, not even "Search".
    EXPECT_EQ(presses.take(), "");

    // Back in the name box, Enter is expected to press "Search" again.
    window.form()->nameEdit()->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(window.windowHandle(), Qt::Key_Return);
    EXPECT_EQ(presses.take(), "Search");
}
