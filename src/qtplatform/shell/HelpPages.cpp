#include "qtplatform/shell/HelpPages.h"

#include "platform/registry/Registry.h"
#include "qtplatform/shell/HelpTopics.h"
#include "shared/Settings.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

namespace tandrel {

namespace {

QString settingsInstallDir() {
    try {
        return QString::fromStdString(installDir());
    } catch (const platform::RegistryError&) {
        // An unreadable settings tree must not stop the help: the program's own folder remains.
        return {};
    }
}

QString fromView(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

QString helpFileBeside(const QString& programFolder) {
    if (programFolder.isEmpty())
        return {};
    const QDir dir(programFolder);
    for (const char* relative : {"../share/tandrel/help/index.html", "help/index.html"}) {
        const QFileInfo file(dir.filePath(QLatin1String(relative)));
        if (file.isFile())
            return QDir::cleanPath(file.absoluteFilePath());
    }
    return {};
}

QString helpFile() {
    const QString fromSettings = helpFileBeside(settingsInstallDir());
    if (!fromSettings.isEmpty())
        return fromSettings;
    // Not set up yet (no tandrel-setup run), or the pages moved: the running program knows
    // where it was installed itself.
    if (QCoreApplication::instance())
        return helpFileBeside(QCoreApplication::applicationDirPath());
    return {};
}

QUrl helpUrl(const QString& topic) {
    const QString start = helpFile();
    if (start.isEmpty())
        return {};
    const help::Page& page = help::pageFor(topic.toStdString());
    const QString file = QFileInfo(start).dir().filePath(fromView(page.file));
    // Pages of an older installation may lack a newer topic: its start page beats an error.
    if (!QFileInfo(file).isFile())
        return helpUrl(QLatin1String(help::kIntroduction));
    QUrl url = QUrl::fromLocalFile(file);
    if (!page.anchor.empty())
        url.setFragment(fromView(page.anchor));
    return url;
}

void showHelpTopic(const QString& topic, QWidget* parent) {
    const QUrl url = helpUrl(topic);
    if (url.isEmpty()) {
        QMessageBox::information(parent, QStringLiteral("Tandrel"),
                                 QStringLiteral("The help pages are not installed."));
        return;
    }
    if (!QDesktopServices::openUrl(url))
        QMessageBox::information(parent, QStringLiteral("Tandrel"),
                                 QStringLiteral("No program to show the help pages was found."));
}

} // namespace tandrel
