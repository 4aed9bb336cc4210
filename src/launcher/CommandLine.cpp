#include "launcher/CommandLine.h"

#include "launcher/ClipboardParse.h"

#include <QFileInfo>
#include <QUrl>

namespace tandrel::launcher {

namespace {

// Desktops hand a local file over either as a path or, for "%u", as a file:// address.
QString localFileOf(const QString& arg) {
    if (arg.startsWith(QLatin1String("file://"), Qt::CaseInsensitive)) {
        const QUrl url(arg);
        return url.isLocalFile() ? url.toLocalFile() : QString();
    }
    return arg;
}

QString withoutQuotes(QString text) {
    return text.remove(u'"');
}

} // namespace

StartRequest parseCommandLine(const QStringList& args) {
    StartRequest r;
    if (args.size() == 3) {
        r.kind = StartKind::ShellUpload;
        r.server = args[0];
        r.remotePath = withoutQuotes(args[1]);
        r.files = withoutQuotes(args[2]);
        return r;
    }
    if (args.size() != 1)
        return r;
    const QString& arg = args[0];
    if (arg == QLatin1String("/BOOT")) {
        r.kind = StartKind::Boot;
        return r;
    }
    if (arg == QLatin1String("/SHOW_OPTIONS")) {
        r.kind = StartKind::ShowOptions;
        return r;
    }
    const QFileInfo file(localFileOf(arg));
    if (!file.filePath().isEmpty() && file.isFile()) {
        r.kind = StartKind::LinkFile;
        // The session program may run in another folder, so it gets the whole path.
        r.linkFile = file.absoluteFilePath();
        return r;
    }
    if (isServerAddress(arg)) {
        r.kind = StartKind::Address;
        r.address = arg;
    }
    return r;
}

} // namespace tandrel::launcher
