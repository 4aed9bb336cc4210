#include "qtplatform/shell/HelpPages.h"

#include "platform/registry/Registry.h"
#include "qtplatform/shell/HelpTopics.h"
#include "shared/Settings.h"
#include "shared/Trace.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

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

QString noViewerText(const QUrl& page) {
    return QStringLiteral("No program to show the help pages was found. Open this page in a web "
                          "browser:\n") +
           page.toLocalFile();
}

namespace {

// Not modal: the answer of the opener arrives while the user may be doing anything.
void tellNoViewer(const QUrl& page, QWidget* parent) {
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Tandrel"),
                                noViewerText(page), QMessageBox::Ok, parent);
    box->setObjectName(QStringLiteral("helpNotShown"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    // The path is there to be copied into a browser.
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    box->show();
}

} // namespace

void showHelpTopic(const QString& topic, QWidget* parent) {
    const QUrl url = helpUrl(topic);
    if (url.isEmpty()) {
        QMessageBox::information(parent, QStringLiteral("Tandrel"),
                                 QStringLiteral("The help pages are not installed."));
        return;
    }
    // The desktop's opener is started and forgotten by QDesktopServices, which then reports
    // success whether or not anything can show the page. Run it here instead and listen for
    // its verdict; it ends once a viewer has the page (or at once when there is none).
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        if (!QDesktopServices::openUrl(url))
            tellNoViewer(url, parent);
        return;
    }
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProcessChannelMode(QProcess::MergedChannels);
    const QPointer<QWidget> owner(parent);
    QObject::connect(process, &QProcess::finished, process,
                     [process, url, owner](int code, QProcess::ExitStatus status) {
                         if (status != QProcess::NormalExit || code != 0) {
                             debugTrace("help: xdg-open: " +
                                        process->readAll().trimmed().toStdString());
                             tellNoViewer(url, owner);
                         }
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, url, owner](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart)
                             return;
                         tellNoViewer(url, owner);
                         process->deleteLater();
                     });
    process->start(opener, {url.toString(QUrl::FullyEncoded)});
}

} // namespace tandrel
