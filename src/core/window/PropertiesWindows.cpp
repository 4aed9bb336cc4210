#include "core/window/PropertiesWindows.h"

#include "core/dialogs/FilePropertiesWindow.h"
#include "core/dialogs/MultiPropertiesWindow.h"
#include "core/dialogs/ReplaceQuestion.h"
#include "qtplatform/shell/DesktopApps.h"

#include <QApplication>
#include <QStyle>

namespace tandrel {

namespace {

QString desktopOpensWith(const QString& fileName) {
    return associatedProgram(fileName);
}

QIcon linkIcon() {
    return QIcon::fromTheme("emblem-symbolic-link",
                            QApplication::style()->standardIcon(QStyle::SP_FileLinkIcon));
}

} // namespace

SessionCommand propertiesCommand(const std::vector<std::string>& absolutePaths) {
    return cmd::Properties{absolutePaths};
}

PropertiesWindows::PropertiesWindows(QWidget* window, Hooks hooks)
    : QObject(window), hooks_(std::move(hooks)),
      types_(hooks_.fileType ? FileTypes(hooks_.fileType) : FileTypes()) {
    if (!hooks_.opensWith)
        hooks_.opensWith = desktopOpensWith;
    // Created once, hidden, and only shown and hidden from here on.
    single_ = new FilePropertiesWindow(window);
    multi_ = new MultiPropertiesWindow(window);
}

PropertiesWindows::~PropertiesWindows() = default;

PropertiesInfo PropertiesWindows::completed(PropertiesInfo info) {
    if (info.kind != PropertiesKind::Multiple)
        info.locationText = (hooks_.hostName ? hooks_.hostName() : std::string()) + info.folderPath;
    if (info.kind != PropertiesKind::File)
        return info;
    if (info.typeText.empty()) {
        ListingRow row;
        row.name = info.itemName;
        info.typeText = types_.typeOf(row);
    }
    const QString name = QString::fromStdString(info.itemName);
    if (info.isLink)
        info.opensWith.clear(); // a link opens whatever it leads to
    else if (isProgramName(name))
        info.opensWith = info.itemName;
    else
        info.opensWith = hooks_.opensWith(name).toStdString();
    return info;
}

bool PropertiesWindows::handle(const WindowMessage& m) {
    switch (m.n) {
    case MsgSinglePropertiesVisibility:
        singlePropertiesVisibility(m);
        return true;
    case MsgMultiPropertiesVisibility:
        multiPropertiesVisibility(m);
        return true;
    case MsgMultiPropertiesUpdate:
        multiPropertiesUpdate(m);
        return true;
    default:
        return false;
    }
}

void PropertiesWindows::singlePropertiesVisibility(const WindowMessage& m) {
    const auto* info = std::any_cast<PropertiesInfo>(&m.payload);
    if (m.wParam != 1 || !info) {
        single_->abandonQuestion();
        if (m.reply)
            m.reply->abandon();
        return;
    }
    const PropertiesInfo shown = completed(*info);
    const QIcon icon =
        shown.isLink ? linkIcon() : fileTypeIcon(QString::fromStdString(shown.itemName));
    single_->ask(shown, icon, m.reply);
}

void PropertiesWindows::multiPropertiesVisibility(const WindowMessage& m) {
    const auto* info = std::any_cast<PropertiesInfo>(&m.payload);
    if (m.wParam != 1 || !info) {
        multi_->abandonQuestion();
        if (m.reply)
            m.reply->abandon();
        return;
    }
    multi_->ask(completed(*info), m.reply);
}

void PropertiesWindows::multiPropertiesUpdate(const WindowMessage& m) {
    // Totals that arrive after the answer belong to a question that is over.
    if (const auto* progress = std::any_cast<PropertiesProgress>(&m.payload);
        progress && multi_->questionOpen())
        multi_->update(*progress);
}

void PropertiesWindows::abandonQuestions() {
    single_->abandonQuestion();
    multi_->abandonQuestion();
}

void PropertiesWindows::raiseVisible() {
    for (QWidget* w : {static_cast<QWidget*>(single_), static_cast<QWidget*>(multi_)})
        if (w->isVisible()) {
            w->raise();
            w->activateWindow();
        }
}

} // namespace tandrel
