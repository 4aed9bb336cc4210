// Tandrel: the launcher that lives in the notification area, keeps one instance per user,
// and starts one session program per connection.
#include "launcher/LauncherWindow.h"
#include "launcher/UpdateCheck.h"
#include "qtplatform/keyring/DesktopKeyring.h"
#include "shared/SettingsSetup.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tandrel"));
    QApplication::setDesktopFileName(QStringLiteral("tandrel"));
    // The launcher's windows come and go; it ends only when the user (or a setting) says so.
    QApplication::setQuitOnLastWindowClosed(false);

    // A user's first start of a system-wide install finds no settings tree yet.
    tandrel::completeSettingsOnStart();

    // Before any window: the connect dialog and the site manager read saved passwords.
    const tandrel::KeyringSession keyring;

    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    tandrel::launcher::LauncherWindow form(arguments);
    tandrel::launcher::UpdateCheck updates(form.checkForUpdateTimer());
    QObject::connect(&form, &tandrel::launcher::LauncherWindow::updateCheckDue, &updates,
                     &tandrel::launcher::UpdateCheck::check);
    return QApplication::exec();
}
