/*
 * Completes the engine's properties facts with the window's texts and routes properties events to
 * one of two forms created once: the single-file form for a File, the multi form for a folder or
 * several items. handle takes the question, close and tally events; abandonQuestions answers
 * whatever is open when the window goes away.
 */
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
    // The type is looked up from a row carrying only the name, and only when the engine left it
    // empty.
    if (info.typeText.empty()) {
        ListingRow row;
        row.name = info.itemName;
        info.typeText = types_.typeOf(row);
    }
    // A program file opens with itself; any other file that is not a link asks the hook, the
    // desktop's association by default.
    const QString name = QString::fromStdString(info.itemName);
    if (info.isLink)
        info.opensWith.clear(); // a link opens whatever it leads to
    else if (isProgramName(name))
        info.opensWith = info.itemName;
    else
        info.opensWith = hooks_.opensWith(name).toStdString();
    return info;
}

bool PropertiesWindows::handle(const SessionEvent& e) {
    bool taken = true;
    std::visit(Overloaded{
                   [&](const Asked<PropertiesQuestion>& q) { show(q); },
                   [&](const ev::PropertiesClosed&) { abandonQuestions(); },
                   [&](const ev::PropertiesTally& t) {
                       // Totals that arrive after the answer belong to a question that is over.
                       if (multi_->questionOpen())
                           multi_->update(t.progress);
                   },
                   [&](const auto&) { taken = false; },
               },
               e);
    return taken;
}

// A file's form, or the form of a folder or several items.
void PropertiesWindows::show(const Asked<PropertiesQuestion>& q) {
    // Folder and Multiple kinds both go to the multi form; only File gets an icon, the link emblem
    // for links.
    const PropertiesInfo shown = completed(q.question.info);
    if (shown.kind != PropertiesKind::File) {
        multi_->ask(shown, q.reply);
        return;
    }
    const QIcon icon =
        shown.isLink ? linkIcon() : fileTypeIcon(QString::fromStdString(shown.itemName));
    single_->ask(shown, icon, q.reply);
}

void PropertiesWindows::abandonQuestions() {
    single_->abandonQuestion();
    multi_->abandonQuestion();
}

void PropertiesWindows::raiseVisible() {
    // Only forms already shown are raised; a hidden form stays hidden.
    for (QWidget* w : {static_cast<QWidget*>(single_), static_cast<QWidget*>(multi_)})
        if (w->isVisible()) {
            w->raise();
            w->activateWindow();
        }
}

} // namespace tandrel
