// Prints the address a program of the suite opens for its help start page, found the way the
// programs find it (the settings tree's InstallDir first). The package test runs it with the
// settings that the installed programs prepared.
#include "qtplatform/shell/HelpPages.h"
#include "qtplatform/shell/HelpTopics.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QUrl url = tandrel::helpUrl(QLatin1String(tandrel::help::kIntroduction));
    std::printf("%s\n", url.toString().toUtf8().constData());
    return url.isEmpty() ? 1 : 0;
}
