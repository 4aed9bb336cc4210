#pragma once
// What the session windows put on the clipboard and take from it: remote items in two private
// formats that every session process on the desktop understands, and local files as the file
// managers of GNOME and KDE offer them (a URI list plus a marker that says whether they were
// cut or copied).

#include <QByteArray>
#include <QStringList>
#include <optional>

class QMimeData;

namespace tandrel::dnd {

inline constexpr char kCopyItemsMime[] = "application/x-tandrel1.2-copy";
inline constexpr char kCutItemsMime[] = "application/x-tandrel1.2-cut";
inline constexpr char kGnomeCopiedFilesMime[] = "x-special/gnome-copied-files";
inline constexpr char kKdeCutSelectionMime[] = "application/x-kde-cutselection";

// Remote items: the payload is the items joined by "|", each "D" or "F" and its full remote
// path. It travels with one NUL byte at its end; readers accept it with or without.
QMimeData* remoteItemsMimeData(const QByteArray& payload, bool cut);
struct RemoteItems {
    QByteArray payload;
    bool cut = false;
};
// The copy format wins when both are there.
std::optional<RemoteItems> remoteItemsOf(const QMimeData* data);

// Local files a file manager put on the clipboard (or a drag carries).
struct LocalFiles {
    QStringList paths;
    bool cut = false;
};
// Empty when the data names no local file. GNOME's marker may stand alone, without a URI list.
std::optional<LocalFiles> localFilesOf(const QMimeData* data);

} // namespace tandrel::dnd
