/*
 * Builds and reads the clipboard or drag data the session windows exchange. Remote items travel in
 * one of two private types chosen by cut or copy, with one trailing NUL. Local files come from the
 * URI list, or from GNOME's copied-files lines when that list names no local file. The cut flag
 * comes from GNOME's first line or from KDE's marker.
 */
#include "qtplatform/dnd/ClipboardFormats.h"

#include <QList>
#include <QMimeData>
#include <QUrl>

namespace tandrel::dnd {

namespace {

// Non-file URLs and file URLs with an empty local path are dropped.
QStringList localPathsOf(const QList<QUrl>& urls) {
    QStringList paths;
    for (const QUrl& url : urls)
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            paths << url.toLocalFile();
    return paths;
}

} // namespace

QMimeData* remoteItemsMimeData(const QByteArray& payload, bool cut) {
    auto* data = new QMimeData;
    data->setData(cut ? kCutItemsMime : kCopyItemsMime, payload + '\0');
    return data;
}

std::optional<RemoteItems> remoteItemsOf(const QMimeData* data) {
    if (!data)
        return std::nullopt;
    // The copy type is tried first. An empty payload in the first type found gives nullopt without
    // trying the other.
    for (const bool cut : {false, true}) {
        const char* type = cut ? kCutItemsMime : kCopyItemsMime;
        if (!data->hasFormat(type))
            continue;
        QByteArray payload = data->data(type);
        // Up to the first NUL: that is where the text ends.
        const qsizetype nul = payload.indexOf('\0');
        if (nul >= 0)
            payload.truncate(nul);
        if (payload.isEmpty())
            return std::nullopt;
        return RemoteItems{payload, cut};
    }
    return std::nullopt;
}

std::optional<LocalFiles> localFilesOf(const QMimeData* data) {
    if (!data)
        return std::nullopt;
    LocalFiles files;
    files.paths = localPathsOf(data->urls());
    if (data->hasFormat(kGnomeCopiedFilesMime)) {
        // "cut" or "copy", then one URI a line.
        const QList<QByteArray> lines = data->data(kGnomeCopiedFilesMime).split('\n');
        // Only a first line reading "cut" after trimming counts as cut; anything else is a copy.
        files.cut = !lines.isEmpty() && lines.front().trimmed() == "cut";
        // GNOME's URIs are read only when the URI list gave no local path.
        if (files.paths.isEmpty()) {
            QList<QUrl> urls;
            for (qsizetype i = 1; i < lines.size(); ++i)
                if (!lines[i].trimmed().isEmpty())
                    urls << QUrl::fromEncoded(lines[i].trimmed());
            files.paths = localPathsOf(urls);
        }
    }
    if (data->hasFormat(kKdeCutSelectionMime))
        files.cut = files.cut || data->data(kKdeCutSelectionMime).startsWith('1');
    if (files.paths.isEmpty())
        return std::nullopt;
    return files;
}

} // namespace tandrel::dnd
