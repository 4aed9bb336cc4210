// A session window in a process of its own, for the server-to-server tests that kill the
// source's process: it logs in, listens under its process id, offers a drag of the items named
// on its command line and prints the drag's token, as a drag hands it to the window it ends on.
//
//   fxp_peer HOST PORT USER PASSWORD DRAGLIST
#include "core/engine/SessionControl.h"
#include "core/window/FxpSession.h"
#include "core/window/MessagePane.h"
#include "core/window/SessionWindow.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 6)
        return 2;
    QApplication app(argc, argv);
    tandrel::SessionWindow form;
    form.setProcessExit([](int code) { std::_Exit(code); });
    if (!form.parts().fxpSession->listen())
        return 3;
    auto say = [](QWidget*, const QString& text) {
        std::fprintf(stderr, "box: %s\n", text.toUtf8().constData());
    };
    form.setMessageBoxes({[say](QWidget* w, const QString& t) {
                              say(w, t);
                              return false;
                          },
                          say, say,
                          [say](QWidget* w, const QString& t) {
                              say(w, t);
                              return tandrel::MessageBoxes::Answer::Cancel;
                          }});
    tandrel::ThostInfo h;
    h.host = argv[1];
    h.port = std::atoi(argv[2]);
    h.username = argv[3];
    h.password = argv[4];
    h.initialDir = "/";
    h.savePasswords = true;
    h.passive = 1;
    form.beginSession(h, {});
    form.show();
    const std::string dragList = argv[5];
    QTimer ready;
    QObject::connect(&ready, &QTimer::timeout, [&] {
        const bool loggedIn =
            form.parts().messagePane->toPlainText().split('\n').contains("Login completed.");
        if (!loggedIn || !form.engine() || !form.engine()->idle())
            return;
        ready.stop();
        std::printf("%s\n", form.parts().fxpSession->offerDrag(dragList).constData());
        std::fflush(stdout);
    });
    ready.start(20);
    return app.exec();
}
