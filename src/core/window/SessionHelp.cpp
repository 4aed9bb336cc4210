/*
 * Builds the session window's side windows and opens its help pages, About box and options. The
 * constructor makes the tip window and the error report dialog once, both parented to the session
 * window. Both get one set of message boxes that forwards every call to the window's boxes. The
 * error report's secrets hook supplies the host's password, plain and scrambled, so the report can
 * leave both out. The options run in the separate launcher program.
 */
#include "core/window/SessionHelp.h"

#include "core/tips/ErrorReportDialog.h"
#include "core/tips/TipWindow.h"
#include "core/window/SessionRules.h"
#include "platform/version/Version.h"
#include "qtplatform/shell/HelpPages.h"
#include "qtplatform/shell/HelpTopics.h"
#include "qtplatform/windows/MessageBoxes.h"
#include "shared/HostInfo.h"
#include "shared/Scramble.h"
#include "shared/Settings.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QProcess>

namespace tandrel {

SessionHelp::SessionHelp(SessionContext context)
    : QObject(context.window), ctx_(std::move(context)) {
    // The boxes are looked up when shown: tests replace the window's boxes after it is made.
    const MessageBoxes* windowBoxes = ctx_.boxes;
    MessageBoxes boxes;
    boxes.askYesNo = [windowBoxes](QWidget* p, const QString& t) {
        return windowBoxes->askYesNo(p, t);
    };
    boxes.inform = [windowBoxes](QWidget* p, const QString& t) { windowBoxes->inform(p, t); };
    boxes.error = [windowBoxes](QWidget* p, const QString& t) { windowBoxes->error(p, t); };
    tip_ = new TipWindow(ctx_.window);
    tip_->setMessageBoxes(boxes);
    errorReport_ = new ErrorReportDialog(ctx_.window);
    ErrorReportDialog::Hooks hooks;
    hooks.chooseFile = &chooseReportFile;
    // The trace never holds the password; should a server or a typed command have put it
    // there, it goes from the report all the same, plain and as stored.
    hooks.secrets = [host = ctx_.host] {
        // The password is read each time the hook runs, so one changed after construction is still
        // the one taken out.
        const std::string password = host->get().password;
        return std::vector<std::string>{password, scrambleText(password)};
    };
    hooks.boxes = boxes;
    errorReport_->setHooks(std::move(hooks));
}

std::string SessionHelp::versionNumber() {
    // The stamp is read from the file of the running executable itself.
    return platform::readStamp(QCoreApplication::applicationFilePath().toStdString());
}

void SessionHelp::showTipOfTheDay() {
    tip_->ShowTip(-1);
}

void SessionHelp::createErrorReport() {
    errorReport_->exec();
}

void SessionHelp::showHelp() {
    showHelpTopic(QLatin1String(help::kSessionWindow), ctx_.window);
}

void SessionHelp::about() {
    QMessageBox::about(ctx_.window, "About " + QString(kProgramTitle),
                       QString("%1\nVersion %2\n\nFTP sessions for the desktop.")
                           .arg(kProgramTitle, QString::fromStdString(versionNumber())));
}

void SessionHelp::generalOptions() {
    const QString program = QString::fromStdString(programPath(Program::Launcher));
    // The launcher is started detached and outlives this call; only a failure to start is
    // reported, never what the launcher does afterwards.
    if (!QProcess::startDetached(program, {QStringLiteral("/SHOW_OPTIONS")}))
        ctx_.boxes->error(ctx_.window,
                          "The options could not be shown: " + program + " did not start.");
}

} // namespace tandrel
