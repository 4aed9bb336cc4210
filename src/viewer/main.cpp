// Tandpeek: the suite's small text editor. The session program starts it with the path of a
// local copy of a remote file and uploads the copy when it is saved.
#include "viewer/TextEditorWindow.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tandpeek"));
    QApplication::setDesktopFileName(QStringLiteral("tandpeek"));

    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    tandrel::viewer::TextEditorWindow form(arguments);
    form.show();
    return QApplication::exec();
}
