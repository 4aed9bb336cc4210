/*
 * Finds the installed help start page from the install directory and opens it with the desktop's
 * handler at a topic anchor. It reports through showInfo when the page is missing or cannot be
 * opened.
 */
#include "launcher/Help.h"

#include "launcher/Hooks.h"
#include "platform/registry/Registry.h"
#include "shared/Settings.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

namespace tandrel::launcher {

QString helpFile() {
    QString dir;
    try {
        dir = QString::fromStdString(installDir());
    } catch (const platform::RegistryError&) {
        return {};
    }
    if (dir.isEmpty())
        return {};
    // The install directory is joined without a separator, so it must end with one. The ../share
    // location is tried first.
    const QStringList candidates = {dir + QStringLiteral("../share/tandrel/help/index.html"),
                                    dir + QStringLiteral("help/index.html")};
    for (const QString& candidate : candidates) {
        const QFileInfo file(candidate);
        if (file.isFile())
            return QDir::cleanPath(file.absoluteFilePath());
    }
    return {};
}

void showHelp(const QString& topic, QWidget* parent) {
    const QString file = helpFile();
    if (file.isEmpty()) {
        showInfo(parent, QStringLiteral("The help pages are not installed."));
        return;
    }
    QUrl url = QUrl::fromLocalFile(file);
    // The topic becomes the URL's #anchor within index.html.
    url.setFragment(topic);
    if (!QDesktopServices::openUrl(url))
        showInfo(parent, QStringLiteral("No program to show the help pages was found."));
}

} // namespace tandrel::launcher
