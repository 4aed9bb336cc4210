// The second process of the keyring tests: starts as the launcher does (opening the keyring
// and moving scrambled passwords into it), then prints what the connect dialog would offer
// for a host:
//   keyring|tree
//   record:<password>
//   account:<user>:<password>     one line per account
#include "launcher/HostList.h"
#include "qtplatform/keyring/DesktopKeyring.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: keyring_peer HOST\n");
        return 2;
    }
    const tandrel::KeyringSession keyring;
    const QString host = QString::fromLocal8Bit(argv[1]);
    std::printf("%s\n", keyring.active() ? "keyring" : "tree");
    const auto stored = tandrel::launcher::readStoredHost(host);
    std::printf("record:%s\n", stored ? stored->password.toUtf8().constData() : "");
    for (const auto& account : tandrel::launcher::readAccounts(host))
        std::printf("account:%s:%s\n", account.username.toUtf8().constData(),
                    account.password.toUtf8().constData());
    return 0;
}
