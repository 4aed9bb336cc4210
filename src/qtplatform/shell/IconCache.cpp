/*
 * Turns file names into indexes of shared icons without reading the files: a name maps to a MIME
 * type by its extension, and the type maps to a theme icon. Each type's icon is created once and
 * then remembered. The constructor first settles the icon theme, then stores the folder, generic
 * file and octet-stream icons at indexes 0, 1 and 2. iconIndex appends further icons as they are
 * needed, and icon turns an index back into its QIcon.
 */
#include "qtplatform/shell/IconCache.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStyle>

namespace tandrel {

namespace {

// With no application style yet, this gives an empty icon, which then serves as the fallback.
QIcon styleIcon(QStyle::StandardPixmap which) {
    return QApplication::style() ? QApplication::style()->standardIcon(which) : QIcon();
}

} // namespace

IconCache::IconCache() {
    // Must run before the fromTheme lookups below, so that they search in whatever theme it sets.
    chooseThemeIfNone();
    folder_ = add(QIcon::fromTheme("folder", styleIcon(QStyle::SP_DirIcon)));
    file_ = add(QIcon::fromTheme("text-x-generic", styleIcon(QStyle::SP_FileIcon)));
    byMimeType_.insert("application/octet-stream",
                       add(QIcon::fromTheme("application-x-generic", icons_[file_])));
}

int IconCache::add(QIcon icon) {
    icons_.push_back(std::move(icon));
    return static_cast<int>(icons_.size()) - 1;
}

const QIcon& IconCache::icon(int index) const {
    // Any out-of-range index, negative ones included, yields the generic file icon instead of
    // failing.
    if (index < 0 || index >= static_cast<int>(icons_.size()))
        return icons_[static_cast<std::size_t>(file_)];
    return icons_[static_cast<std::size_t>(index)];
}

QString IconCache::mimeTypeName(const QString& fileName) const {
    return mime_.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension).name();
}

int IconCache::iconIndex(const QString& fileName) {
    const QMimeType type = mime_.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    const auto known = byMimeType_.constFind(type.name());
    if (known != byMimeType_.constEnd())
        return *known;
    // The fallback chain is the type's own icon, else its generic icon, else the plain file icon.
    // A name with no known extension comes back as application/octet-stream and finds the entry
    // the constructor stored.
    const QIcon generic = QIcon::fromTheme(type.genericIconName(), icons_[file_]);
    const int index = add(QIcon::fromTheme(type.iconName(), generic));
    byMimeType_.insert(type.name(), index);
    return index;
}

void IconCache::chooseThemeIfNone() {
    if (QIcon::hasThemeIcon("folder") && QIcon::hasThemeIcon("text-x-generic"))
        return;
    // Some platform plugins (offscreen, minimal) search no system folder for themes at all.
    QStringList paths = QIcon::themeSearchPaths();
    for (const QString& data :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        const QString icons = QDir(data).filePath("icons");
        // Each existing icons folder under the data locations is added once, after the paths Qt
        // already had.
        if (!paths.contains(icons) && QFileInfo(icons).isDir())
            paths << icons;
    }
    QIcon::setThemeSearchPaths(paths);
    const QString chosen = QIcon::themeName();
    // A theme set by the user or the desktop is kept; an empty name or hicolor alone counts as
    // none chosen.
    if (!chosen.isEmpty() && chosen != "hicolor")
        return;
    // The first of these found in any search path wins, in this order. If none is installed, the
    // theme name is left as it was.
    for (const QString& theme : {QStringLiteral("Adwaita"), QStringLiteral("breeze"),
                                 QStringLiteral("elementary"), QStringLiteral("gnome")}) {
        for (const QString& dir : paths) {
            if (QFileInfo::exists(QDir(dir).filePath(theme + "/index.theme"))) {
                QIcon::setThemeName(theme);
                return;
            }
        }
    }
}

} // namespace tandrel
