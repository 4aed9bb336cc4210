// Cut, copy and paste: text in the address box, remote items between session windows (in the
// private formats), local files from the file manager, and the address of an item as a URL.

#include "core/engine/CommandArgs.h"
#include "core/engine/SessionControl.h"
#include "core/window/AddressBox.h"
#include "core/window/FileListModel.h"
#include "core/window/FileListView.h"
#include "core/window/FolderTree.h"
#include "core/window/MessagePane.h"
#include "core/window/SearchWindow.h"
#include "core/window/SessionWindow.h"
#include "qtplatform/dnd/ClipboardFormats.h"
#include "shared/Settings.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>

namespace tandrel {

namespace {

// The address box takes at most this much of a pasted text.
constexpr int kPasteTextLimit = 999;

QClipboard* clipboard() {
    return QApplication::clipboard();
}

} // namespace

const char kCopyUrlQuestion[] =
    "Would you like to include the password in URLs when copied this way now and in the "
    "future? (hit cancel to include password and be asked again next time)";

namespace {

// "ftp://user@host:21", with the password only when the user chose to include it; the pane
// shows it masked.
std::string sessionUrl(const ThostInfo& h, bool withPassword, bool masked) {
    std::string url = "ftp://" + h.username;
    if (withPassword && !h.password.empty())
        url += ":" + (masked ? std::string("*******") : h.password);
    return url + "@" + h.host + ":" + std::to_string(h.port);
}

} // namespace

void SessionWindow::clipboardCommand(ClipboardAction action) {
    switch (action) {
    case ClipboardAction::Cut:
    case ClipboardAction::Copy:
        copyItems(action == ClipboardAction::Cut);
        return;
    case ClipboardAction::Paste:
        pasteItems();
        return;
    case ClipboardAction::CopyUrl:
        copyUrlToClipboard();
        return;
    }
}

bool SessionWindow::addressHasFocus() const {
    // This window's control with the focus, also while a tip or another window is in front.
    QWidget* focus = focusWidget();
    return focus && (focus == addressBox_ || addressBox_->isAncestorOf(focus));
}

void SessionWindow::copyItems(bool cut) {
    if (addressHasFocus()) {
        QLineEdit* edit = addressBox_->lineEdit();
        if (!edit || !edit->hasSelectedText())
            return;
        clipboard()->setText(edit->selectedText());
        if (cut)
            edit->del();
        return;
    }
    std::vector<std::string> items;
    const std::string folder = engine_ ? engine_->currentPath() : std::string("/");
    if (treeHasFocus()) {
        items.push_back("D" + folder);
    } else if (search_ && search_->isVisible()) {
        items = search_->selectedItems();
    } else {
        const FileListModel& model = *list_->model();
        for (int row : list_->selectedRows()) {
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

void SessionWindow::pasteItems() {
    const QMimeData* clip = clipboard()->mimeData();
    if (addressHasFocus()) {
        if (QLineEdit* edit = addressBox_->lineEdit())
            edit->insert(clipboard()->text().left(kPasteTextLimit));
        return;
    }
    if (!clip)
        return;
    if (const auto files = dnd::localFilesOf(clip)) {
        std::vector<std::string> items;
        for (const QString& p : files->paths)
            items.push_back(QFile::encodeName(p).toStdString());
        const std::string command = (files->cut ? "CUTP" : "VUPL") + joinCommandItems(items);
        // Consumed like remote items: a second paste of a cut would look for files that are
        // gone.
        clipboard()->clear();
        doCommand(command);
        return;
    }
    if (const auto items = dnd::remoteItemsOf(clip)) {
        // Remote items are consumed by the paste, copied or moved alike.
        clipboard()->clear();
        const std::string folder = engine_ ? engine_->currentPath() : std::string("/");
        doCommand((items->cut ? "-CUP" : "-COP") + items->payload.toStdString() + ">" +
                  escapeCommandItem(folder));
    }
}

void SessionWindow::copyUrlToClipboard() {
    if (!getCopyURLWPasswordAsked()) {
        MessageBoxes::Answer answer = MessageBoxes::Answer::Cancel;
        if (boxes_.askYesNoCancel)
            answer = boxes_.askYesNoCancel(this, kCopyUrlQuestion);
        else
            answer = MessageBoxes::standard().askYesNoCancel(this, kCopyUrlQuestion);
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
    const std::string folder = engine_ ? engine_->currentPath() : std::string("/");
    // This window's control with the focus, also while a tip or another window is in front.
    QWidget* focus = focusWidget();
    if (addressHasFocus()) {
        tail = addressBox_->currentText().toStdString();
    } else if (focus && list_->isAncestorOf(focus)) {
        const std::vector<int> rows = list_->selectedRows();
        tail = folder;
        if (rows.size() == 1)
            tail += list_->model()->rowAt(rows.front()).name;
    }
    const ThostInfo h = host_.get();
    clipboard()->setText(QString::fromStdString(sessionUrl(h, withPassword, false) + tail));
    // The pane (and its log file) never shows a password.
    pane_->appendOwnLine(QString::fromStdString(
        "Copied URL to clipboard: " + sessionUrl(h, withPassword, true) + tail));
}

} // namespace tandrel
