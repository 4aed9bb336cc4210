#pragma once
// "Hidden files and types": the editor of what the file list leaves out on this server. It
// edits a copy; the session window takes the rows back only on OK.

#include "core/engine/HiddenItems.h"

#include <QDialog>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QPushButton;
class QTreeWidget;

namespace tandrel {

// The folder a typed name is hidden in: blank or "*" is every folder ("*"); any other path
// is made absolute and given a final "/", the way the current remote folder is written.
QString normalizedHiddenPath(const QString& typed);

class HiddenItemsDialog : public QDialog {
    Q_OBJECT
public:
    explicit HiddenItemsDialog(QWidget* parent = nullptr);

    // One-line questions; nullopt for Cancel. An input box unless replaced (tests).
    std::function<std::optional<QString>(QWidget* parent, const QString& title,
                                         const QString& label)>
        askText;
    // The "File type" column for an extension with its dot.
    std::function<QString(const QString& extension)> typeDescription;

    void setLists(const HiddenItems& items);
    std::vector<HiddenItems::Name> names() const;
    std::vector<std::string> extensions() const;

    void addName();
    void addExtension();
    // Deletes the selected rows of one list.
    static void removeSelected(QTreeWidget* list);

    QTreeWidget* nameList() const { return names_; }
    QTreeWidget* typeList() const { return types_; }
    QPushButton* addNameButton() const { return addName_; }
    QPushButton* addTypeButton() const { return addType_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }
    QMenu* popupMenu() const { return popup_; }
    // Prepares the shared pop-up for `list` as a right click on it would.
    void preparePopup(QTreeWidget* list);

private:
    void addNameRow(const QString& name, const QString& path);
    void addTypeRow(const QString& extension);
    void showPopup(QTreeWidget* list, const QPoint& at);

    QTreeWidget* names_ = nullptr;
    QTreeWidget* types_ = nullptr;
    QPushButton* addName_ = nullptr;
    QPushButton* removeName_ = nullptr;
    QPushButton* addType_ = nullptr;
    QPushButton* removeType_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QMenu* popup_ = nullptr;
    QAction* popupAdd_ = nullptr;
    QAction* popupRemove_ = nullptr;
    QTreeWidget* popupList_ = nullptr; // the list the pop-up was opened on
};

} // namespace tandrel
