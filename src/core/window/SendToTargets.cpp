/*
 * Builds the Send To targets from one folder, reading its entries in case-insensitive name order.
 * A symbolic link to a folder or to an executable, a folder, a desktop file of type Application or
 * Link, or any other regular file each becomes one target; other file extensions are treated as
 * built-in targets. Program targets are "program|parameters" strings, and folder targets are
 * cleaned paths ending in "/". Dot files, desktop.ini and entries that fit none of these are
 * skipped, and each decision is written to the debug trace.
 */
#include "core/window/SendToTargets.h"

#include "qtplatform/shell/DesktopApps.h"
#include "shared/NewFileTemplates.h"
#include "shared/Trace.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrl>

namespace tandrel {

namespace {

QIcon folderIcon() {
    return QIcon::fromTheme("folder");
}

QIcon iconOfFile(const QString& path) {
    // The MIME database is built once, on the first call. When the theme has no icon for the type,
    // the generic executable icon is used.
    static const QMimeDatabase db;
    return QIcon::fromTheme(db.mimeTypeForFile(path).iconName(),
                            QIcon::fromTheme("application-x-executable"));
}

// A desktop file in the folder: a program or a link to a local folder; nothing otherwise.
bool fromDesktopFile(const QFileInfo& file, SendToTarget& t) {
    const DesktopKeys keys = readDesktopKeys(file.absoluteFilePath().toStdString());
    if (keys.get("Hidden") == "true")
        return false;
    const std::string type = keys.get("Type");
    const QString iconName = QString::fromStdString(keys.get("Icon"));
    if (type == "Application") {
        const QStringList exec = splitExecLine(QString::fromStdString(keys.get("Exec")));
        if (exec.isEmpty())
            return false;
        t.kind = SendToTarget::Kind::Program;
        t.target = programTarget(exec);
        t.icon = QIcon::fromTheme(iconName, QIcon::fromTheme("application-x-executable"));
        return true;
    }
    if (type == "Link") {
        const QString url = QString::fromStdString(keys.get("URL"));
        // A URL starting with "/" is used as a path. Any other URL goes through toLocalFile, which
        // gives an empty path for a URL that is not a file, so that link is skipped.
        const QString path = url.startsWith('/') ? url : QUrl(url).toLocalFile();
        if (path.isEmpty() || !QFileInfo(path).isDir())
            return false;
        t.kind = SendToTarget::Kind::Folder;
        t.target = QDir::cleanPath(path).toStdString() + "/";
        t.icon = iconName.isEmpty() ? folderIcon() : QIcon::fromTheme(iconName, folderIcon());
        return true;
    }
    return false;
}

} // namespace

// For example, Exec {"prog", "--new"} has no file code, so it gives "prog|--new %1", while Exec
// {"prog"} gives "prog|".
std::string programTarget(const QStringList& exec) {
    // The program stays as written; "%1" stands for the file in the parameters.
    const QString file = QStringLiteral("%1");
    const FilledExec filled = fillFieldCodes(exec.mid(1), file);
    QStringList params = filled.args;
    // Empty parameters already mean "the file alone" to the edit command.
    if (!params.isEmpty() && !filled.filePlaced)
        params << file;
    // The exec list must not be empty because front() is read; fromDesktopFile checks this first.
    return QString(exec.front() + QChar('|') + params.join(QChar(' '))).toStdString();
}

std::vector<SendToTarget> loadSendToTargets(const std::string& folder) {
    std::vector<SendToTarget> targets;
    const QDir dir(QString::fromStdString(folder));
    if (!dir.exists())
        return targets;
    // Hidden and system entries are listed too, so that they reach the skip check and the trace.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                          QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& e : entries) {
        const QString name = e.fileName();
        if (name.compare("desktop.ini", Qt::CaseInsensitive) == 0 || name.startsWith('.')) {
            debugTrace("Skipping: " + name.toStdString());
            continue;
        }
        debugTrace("SendtoMenuloader, Parsing object: " + name.toStdString());
        SendToTarget t;
        // Caption: the name without its last extension.
        const qsizetype dot = name.lastIndexOf('.');
        // For example, "Mail.MAPIMail" gives the caption "Mail". A name with no dot, or whose only
        // dot comes first, is kept whole.
        t.caption = dot > 0 ? name.left(dot) : name;
        bool taken = false;
        if (e.isSymLink()) {
            // A symbolic link plays the shortcut: to a folder or to a program.
            const QFileInfo to(e.symLinkTarget());
            if (to.isDir()) {
                t.kind = SendToTarget::Kind::Folder;
                t.target = QDir::cleanPath(to.absoluteFilePath()).toStdString() + "/";
                t.icon = folderIcon();
                taken = true;
            } else if (to.isFile() && to.isExecutable()) {
                t.kind = SendToTarget::Kind::Program;
                // A linked program gets empty parameters, which means the file alone.
                t.target = to.absoluteFilePath().toStdString() + "|";
                t.icon = iconOfFile(to.absoluteFilePath());
                taken = true;
            }
        } else if (e.isDir()) {
            t.kind = SendToTarget::Kind::Folder;
            t.target = QDir::cleanPath(e.absoluteFilePath()).toStdString() + "/";
            t.icon = folderIcon();
            taken = true;
        } else if (e.isFile() && e.suffix() == "desktop") {
            taken = fromDesktopFile(e, t);
        } else if (e.isFile()) {
            t.kind = SendToTarget::Kind::BuiltIn;
            // The target is the extension with its dot, such as ".mydocs", and it is empty for a
            // name without one.
            t.target = dot > 0 ? name.mid(dot).toStdString() : std::string();
            t.icon = t.target == kMailTarget          ? QIcon::fromTheme("mail-send")
                     : t.target == kDocumentsTarget   ? QIcon::fromTheme("folder-documents")
                     : t.target == kDeskLinkTarget    ? QIcon::fromTheme("user-desktop")
                                                      : iconOfFile(e.absoluteFilePath());
            taken = true;
        }
        if (taken)
            targets.push_back(std::move(t));
        else
            debugTrace("Skipping: " + name.toStdString());
    }
    return targets;
}

} // namespace tandrel
