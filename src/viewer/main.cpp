// Tandpeek: the suite's small text editor. The session program starts it with the path of a
// local copy of a remote file and uploads the copy when it is saved.
#include "shared/SettingsSetup.h"
#include "viewer/TextEditorWindow.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tandpeek"));
    QApplication::setDesktopFileName(QStringLiteral("tandpeek"));

    // Its help pages are found through the settings tree, which a first start may still lack.
    tandrel::completeSettingsOnStart();

    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    tandrel::viewer::TextEditorWindow form(arguments);
    form.show();
    return QApplication::exec();
}
