#include "qtplatform/dnd/DropTargetResolver.h"

#include "shared/XdgDirs.h"

#include <QDir>
#include <QStringList>

namespace tandrel::dnd {

namespace {

QString withSlash(QString folder) {
    if (!folder.endsWith('/'))
        folder += '/';
    return folder;
}

} // namespace

bool isKnownFileManager(const TargetWindow& window) {
    static const QStringList names = {"nautilus", "org.gnome.nautilus", "dolphin", "thunar",
                                      "pcmanfm",  "pcmanfm-qt",         "nemo",    "caja"};
    return names.contains(window.instance.toLower()) || names.contains(window.className.toLower());
}

QString chainText(const std::vector<TargetWindow>& chain) {
    if (chain.empty())
        return "(none)->";
    QString text;
    for (const TargetWindow& w : chain) {
        QString name = w.instance;
        if (!w.className.isEmpty() && w.className != w.instance)
            name += (name.isEmpty() ? "" : ".") + w.className;
        text += (name.isEmpty() ? QString("(unnamed)") : name) + "->";
    }
    return text;
}

DropDecision decideDropTarget(const DropFacts& facts, const QString& desktop) {
    if (facts.cancelled || facts.overOwnWindow)
        return {};
    // A target that named its folder knows best, the desktop's own window included.
    if (!facts.directSaveFolder.isEmpty())
        return {DropKind::Download, withSlash(facts.directSaveFolder), {}};
    for (const TargetWindow& w : facts.chain) {
        if (w.dock)
            return {DropKind::Taskbar, {}, {}};
        if (w.desktop)
            return {DropKind::Download, withSlash(desktop), {}};
    }
    // A known file manager that did not name a folder refused the drop (a file under the
    // pointer, a folder it cannot write) or does not speak direct-save: the user decides.
    return {DropKind::Unrecognised, {}, chainText(facts.chain)};
}

QString desktopFolder() {
    const std::string dir = xdg::userDir("DESKTOP");
    if (!dir.empty())
        return QString::fromStdString(dir);
    return QDir::homePath() + "/Desktop";
}

} // namespace tandrel::dnd
