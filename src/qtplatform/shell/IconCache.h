#pragma once
// Icons for remote entries, chosen by name alone: the file name gives a MIME type by its
// extension (shared-mime-info), the MIME type an icon of the icon theme. Nothing on the local
// disk is looked at. Icons are kept once per MIME type and handed out as small indexes, so a
// list of many thousand entries holds integers, not icons.

#include <QHash>
#include <QIcon>
#include <QMimeDatabase>
#include <QString>
#include <vector>

namespace tandrel {

class IconCache {
public:
    IconCache();

    // The index of the icon for a plain file of that name (getIconIndex).
    int iconIndex(const QString& fileName);
    // Folders, and links, which may lead to folders.
    int folderIndex() const { return folder_; }
    const QIcon& icon(int index) const;

    // The MIME type the name maps to; "application/octet-stream" when none.
    QString mimeTypeName(const QString& fileName) const;

    // With no desktop session nobody chose an icon theme, and Qt's bare default has no file
    // type icons. Picks an installed theme that has them; a chosen theme is kept.
    static void chooseThemeIfNone();

private:
    int add(QIcon icon);

    QMimeDatabase mime_;
    std::vector<QIcon> icons_;
    QHash<QString, int> byMimeType_;
    int folder_ = 0;
    int file_ = 0;
};

} // namespace tandrel
