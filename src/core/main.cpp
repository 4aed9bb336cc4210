// The session program: one FTP session per process, started by the launcher with the single
// argument START after it has written the hand-over into the settings tree.
//
// A start that cannot go on ends the process at once (exit code 0, as every halt of the
// session program). Its message is printed to stderr and, unless TANDREL_NO_MODAL=1 is set,
// also shown in a message box; scripts and tests set the variable so nothing waits for a click.
#include "core/window/FileListView.h"
#include "core/window/HandOver.h"
#include "core/window/SessionWindow.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryAnchor.h"
#include "qtplatform/keyring/DesktopKeyring.h"
#include "shared/GlobalConsts.h"
#include "shared/Settings.h"
#include "shared/SettingsSetup.h"
#include "shared/StartMarks.h"
#include "shared/Trace.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QTreeView>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The text of a start that can't go on; a second line says why.
const std::string kInitError = "Initialization error!\n";

// Another program may hold the settings file for a moment (a launcher writing its hand-over, a
// backup): each call waits 5 s for it, and the start a few seconds longer before it gives up.
constexpr auto kSettingsLockPatience = std::chrono::seconds(8);

[[noreturn]] void halt(const std::string& box) {
    if (!box.empty()) {
        std::fprintf(stderr, "tandrel-core: %s\n", box.c_str());
        const char* noModal = std::getenv("TANDREL_NO_MODAL");
        if (!noModal || std::strcmp(noModal, "1") != 0)
            QMessageBox::critical(nullptr, tandrel::kProgramTitle, QString::fromStdString(box));
    }
    std::fflush(nullptr);
    std::_Exit(0);
}

// Runs `body`, again while the settings file stays locked; "" when it ran, else why not (the
// file and the cause).
template <class F> std::string withSettingsPatience(F&& body) {
    const auto giveUp = std::chrono::steady_clock::now() + kSettingsLockPatience;
    for (;;) {
        try {
            body();
            return {};
        } catch (const platform::RegistryLocked& e) {
            tandrel::debugTrace(std::string("Settings locked: ") + e.what());
            if (std::chrono::steady_clock::now() >= giveUp)
                return e.what();
        } catch (const std::exception& e) {
            return e.what();
        }
    }
}

// Marks the first paint of the window and the first paint of the list with a listing in it.
class PaintMarks : public QObject {
public:
    PaintMarks(QWidget* window, tandrel::FileListView* list) : window_(window) {
        window->installEventFilter(this);
        list->detailsView()->viewport()->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            if (watched == window_)
                tandrel::startMark("window-painted");
            else if (tandrel::startMarkReached("listing"))
                tandrel::startMark("listing-painted");
        }
        return false;
    }

private:
    QWidget* window_;
};

} // namespace

int main(int argc, char** argv) {
    // Judged before Qt takes its own options (-platform, ...) out of the command line: the
    // launcher passes exactly one argument, and anything more is not its start.
    tandrel::startMark("main");
    const bool launchArguments = tandrel::hasLauncherArguments(argc, argv);
    QApplication app(argc, argv);
    tandrel::startMark("qt");
    QApplication::setApplicationName("tandrel-core");
    QApplication::setDesktopFileName("tandrel");

    // Nothing is read or written for a start that did not come from the launcher.
    if (!launchArguments)
        halt("Initialization error!");
    // Nor is a missing settings file created anew.
    bool installed = false;
    const std::string settingsFile = platform::Registry::defaultPath();
    std::string problem = withSettingsPatience([&] {
        platform::Registry reg(settingsFile, platform::Registry::Open::ExistingOnly);
        installed = reg.keyExists(tandrel::kRootKey);
        // The first session of a user of a system-wide install: the tree holds the hand-over
        // but nothing was set up yet.
        if (installed)
            tandrel::completeSettingsTree(reg);
    });
    if (problem.empty() && !installed)
        problem = "The settings file " + settingsFile + " holds no settings of Tandrel.";
    if (!problem.empty())
        halt(kInitError + problem);

    // Before the first settings write: see RegistryAnchor.h.
    const platform::RegistryAnchor anchor(platform::Registry::defaultPath());
    // Before the hand-over is read: an upload from the file manager takes the password from
    // the host's record, which may be in the keyring. Nothing here waits for a keyring that
    // first asks the user to unlock it: the hand-over carries the password, and the settings'
    // scrambled passwords move into the keyring only once the window is up.
    const tandrel::KeyringSession keyring(tandrel::KeyringSession::Move::WhenAsked);
    tandrel::SessionWindow form;
    tandrel::startMark("form");
    tandrel::HandOver handOver;
    const std::string unreadable = withSettingsPatience([&] {
        platform::Registry reg;
        handOver = tandrel::readHandOver(reg);
    });
    if (!unreadable.empty()) {
        tandrel::debugTrace("Hand-over unreadable: " + unreadable);
        halt(kInitError + unreadable);
    }
    if (handOver.halt)
        halt(handOver.errorBox);

    tandrel::startMark("settings");
    PaintMarks paintMarks(&form, form.parts().fileList);
    form.beginSession(handOver.info, handOver.pendingStartCommand, handOver.protocol);
    form.show();
    keyring.moveScrambledPasswords();
    return QApplication::exec();
}
