#include "core/window/SessionClipboard.h"

#include "core/engine/CommandArgs.h"
#include "core/engine/SessionControl.h"
#include "core/window/AddressBox.h"
#include "core/window/FileListModel.h"
#include "core/window/FileListView.h"
#include "core/window/FolderTree.h"
#include "core/window/MessagePane.h"
#include "core/window/SearchWindow.h"
#include "qtplatform/dnd/ClipboardFormats.h"
#include "qtplatform/windows/MessageBoxes.h"
#include "shared/HostInfo.h"
#include "shared/Settings.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QMimeData>

namespace tandrel {

namespace {

// The address box takes at most this much of a pasted text.
constexpr int kPasteTextLimit = 999;

QClipboard* clipboard() {
    return QApplication::clipboard();
}

const char kCopyUrlQuestion[] =
    "Would you like to include the password in URLs when copied this way now and in the "
    "future? (hit cancel to include password and be asked again next time)";

// "ftp://user@host:21", with the password only when the user chose to include it; the pane
// shows it masked.
std::string sessionUrl(const ThostInfo& h, bool withPassword, bool masked) {
    std::string url = "ftp://" + h.username;
    if (withPassword && !h.password.empty())
        url += ":" + (masked ? std::string("*******") : h.password);
    return url + "@" + h.host + ":" + std::to_string(h.port);
}

} // namespace

SessionClipboard::SessionClipboard(SessionContext context, Hooks hooks)
    : QObject(context.window), ctx_(std::move(context)), hooks_(std::move(hooks)) {}

void SessionClipboard::run(Action action) {
    switch (action) {
    case Action::Cut:
    case Action::Copy:
        copyItems(action == Action::Cut);
        return;
    case Action::Paste:
        pasteItems();
        return;
    case Action::CopyUrl:
        copyUrlToClipboard();
        return;
    }
}

bool SessionClipboard::addressHasFocus() const {
    // This window's control with the focus, also while a tip or another window is in front.
    QWidget* focus = ctx_.window->focusWidget();
    return focus && (focus == ctx_.addressBox || ctx_.addressBox->isAncestorOf(focus));
}

void SessionClipboard::copyItems(bool cut) {
    if (addressHasFocus()) {
        QLineEdit* edit = ctx_.addressBox->lineEdit();
        if (!edit || !edit->hasSelectedText())
            return;
        clipboard()->setText(edit->selectedText());
        if (cut)
            edit->del();
        return;
    }
    std::vector<std::string> items;
    const std::string folder = ctx_.currentPath();
    if (ctx_.treeHasFocus()) {
        items.push_back("D" + folder);
    } else if (SearchWindow* search = hooks_.search(); search && search->isVisible()) {
        items = search->results()->selectedItems();
    } else {
        const FileListModel& model = *ctx_.list->model();
        for (int row : ctx_.list->selectedRows()) {
            const ListingRow& r = model.rowAt(row);
            items.push_back((r.isFolder() ? "D" : "F") + folder + r.name);
        }
    }
    if (items.empty())
        return;
    // Setting the data replaces whatever the clipboard held.
    clipboard()->setMimeData(
        dnd::remoteItemsMimeData(QByteArray::fromStdString(joinCommandItems(items)), cut));
}

void SessionClipboard::pasteItems() {
    const QMimeData* clip = clipboard()->mimeData();
    if (addressHasFocus()) {
        if (QLineEdit* edit = ctx_.addressBox->lineEdit())
            edit->insert(clipboard()->text().left(kPasteTextLimit));
        return;
    }
    if (!clip)
        return;
    if (const auto files = dnd::localFilesOf(clip)) {
        std::vector<std::string> items;
        for (const QString& p : files->paths)
            items.push_back(QFile::encodeName(p).toStdString());
        SessionCommand command = cmd::Upload{items};
        if (files->cut)
            command = cmd::CutPaste{std::move(items)};
        // Consumed like remote items: a second paste of a cut would look for files that are
        // gone.
        clipboard()->clear();
        ctx_.doCommand(command);
        return;
    }
    if (const auto items = dnd::remoteItemsOf(clip)) {
        // Remote items are consumed by the paste, copied or moved alike.
        clipboard()->clear();
        const std::string folder = ctx_.currentPath();
        // The clipboard holds the items in the payload's text form, shared with other sessions.
        ctx_.doCommand(cmd::CopyOnServer{splitCommandItems(items->payload.toStdString()).items,
                                         folder, items->cut});
    }
}

void SessionClipboard::copyUrlToClipboard() {
    if (!getCopyURLWPasswordAsked()) {
        MessageBoxes::Answer answer = MessageBoxes::Answer::Cancel;
        if (ctx_.boxes->askYesNoCancel)
            answer = ctx_.boxes->askYesNoCancel(ctx_.window, kCopyUrlQuestion);
        else
            answer = MessageBoxes::standard().askYesNoCancel(ctx_.window, kCopyUrlQuestion);
        switch (answer) {
        case MessageBoxes::Answer::Yes:
            setCopyURLWPassword(true, false);
            break;
        case MessageBoxes::Answer::No:
            setCopyURLWPassword(false, false);
            break;
        case MessageBoxes::Answer::Cancel:
            setCopyURLWPassword(true, true);
            break;
        }
    }
    const bool withPassword = getCopyURLWPassword();
    std::string tail;
    const std::string folder = ctx_.currentPath();
    // This window's control with the focus, also while a tip or another window is in front.
    QWidget* focus = ctx_.window->focusWidget();
    if (addressHasFocus()) {
        tail = ctx_.addressBox->currentText().toStdString();
    } else if (focus && ctx_.list->isAncestorOf(focus)) {
        const std::vector<int> rows = ctx_.list->selectedRows();
        tail = folder;
        if (rows.size() == 1)
            tail += ctx_.list->model()->rowAt(rows.front()).name;
    }
    const ThostInfo h = ctx_.host->get();
    clipboard()->setText(QString::fromStdString(sessionUrl(h, withPassword, false) + tail));
    // The pane (and its log file) never shows a password.
    ctx_.pane->appendOwnLine(QString::fromStdString(
        "Copied URL to clipboard: " + sessionUrl(h, withPassword, true) + tail));
}

} // namespace tandrel
