/*
 * Builds a modal editor for hidden names and hidden extensions, shown as two two-column lists that
 * setLists fills and names and extensions read back. Rows are added through askText prompts and
 * removed by selection, either from buttons or from one pop-up menu shared by both lists.
 * preparePopup records which list the menu was opened on, and the menu's actions work on that
 * list. Paths typed for names pass through normalizedHiddenPath, extensions get a leading dot, and
 * typeDescription fills each extension row's second column.
 */
#include "core/dialogs/HiddenItemsDialog.h"

#include "qtplatform/windows/DialogKeys.h"
#include "shared/ShellLookup.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tandrel {

namespace {

// Builds one flat list with multi-selection and right-click requests. Its minimum width fits both
// columns plus 24 pixels: 474 for names and 324 for types.
QTreeWidget* makeList(QWidget* parent, const char* name, const QString& first, int firstWidth,
                      const QString& second, int secondWidth) {
    auto* list = new QTreeWidget(parent);
    list->setObjectName(name);
    list->setHeaderLabels({first, second});
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    list->setColumnWidth(0, firstWidth);
    list->setColumnWidth(1, secondWidth);
    list->setMinimumWidth(firstWidth + secondWidth + 24);
    list->setMinimumHeight(150);
    return list;
}

} // namespace

QString normalizedHiddenPath(const QString& typed) {
    // Examples: "" and " * " give "*", "pub" gives "/pub/", "/a/b" gives "/a/b/", and "/" stays
    // "/".
    const QString path = typed.trimmed();
    if (path.isEmpty() || path == "*")
        return "*";
    QString out = path.startsWith('/') ? path : "/" + path;
    if (!out.endsWith('/'))
        out += '/';
    return out;
}

HiddenItemsDialog::HiddenItemsDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("ViewHiddenFileForm");
    setWindowTitle("Hidden files and types");
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    askText = [](QWidget* owner, const QString& title, const QString& label) {
        bool ok = false;
        const QString text =
            QInputDialog::getText(owner, title, label, QLineEdit::Normal, QString(), &ok);
        // OK with an empty box returns an empty string rather than nullopt, so each caller decides
        // what a blank answer means.
        return ok ? std::optional<QString>(text) : std::nullopt;
    };
    // Uses getFileTypeDescription by default and, like askText, can be replaced.
    typeDescription = [](const QString& extension) {
        return QString::fromStdString(getFileTypeDescription(extension.toStdString()));
    };

    names_ = makeList(this, "hiddenNamesList", "Filename", 250, "Path", 200);
    types_ = makeList(this, "hiddenTypesList", "Extension", 100, "File type", 200);
    addName_ = new QPushButton("Add...", this);
    removeName_ = new QPushButton("Remove", this);
    addType_ = new QPushButton("Add...", this);
    removeType_ = new QPushButton("Remove", this);
    ok_ = new QPushButton("OK", this);
    ok_->setObjectName("okButton");
    cancel_ = new QPushButton("Cancel", this);
    cancel_->setObjectName("cancelButton");
    bindDialogKeys(this, ok_, cancel_);

    // One menu serves both lists, and popupList_ tells its actions which list to act on.
    popup_ = new QMenu(this);
    popupAdd_ = popup_->addAction("Add");
    popupRemove_ = popup_->addAction("Remove");
    connect(popupAdd_, &QAction::triggered, this, [this] {
        if (popupList_ == names_)
            addName();
        else if (popupList_ == types_)
            addExtension();
    });
    connect(popupRemove_, &QAction::triggered, this, [this] {
        // popupList_ stays null until a pop-up has been prepared, so before then Remove does
        // nothing, and Add likewise matches neither list.
        if (popupList_)
            removeSelected(popupList_);
    });

    connect(addName_, &QPushButton::clicked, this, &HiddenItemsDialog::addName);
    connect(addType_, &QPushButton::clicked, this, &HiddenItemsDialog::addExtension);
    connect(removeName_, &QPushButton::clicked, this, [this] { removeSelected(names_); });
    connect(removeType_, &QPushButton::clicked, this, [this] { removeSelected(types_); });
    for (QTreeWidget* list : {names_, types_})
        connect(list, &QWidget::customContextMenuRequested, this,
                [this, list](const QPoint& at) { showPopup(list, at); });
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    auto listColumn = [this](const QString& title, QTreeWidget* list, QPushButton* add,
                             QPushButton* remove) {
        auto* column = new QVBoxLayout;
        column->addWidget(new QLabel(title, this));
        // The accessible names carry the column title, so the two Add... buttons and the two
        // Remove buttons can be told apart.
        list->setAccessibleName(title);
        add->setAccessibleName(title + ": Add...");
        remove->setAccessibleName(title + ": Remove");
        column->addWidget(list, 1);
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(add);
        buttons->addWidget(remove);
        buttons->addStretch(1);
        column->addLayout(buttons);
        return column;
    };
    auto* lists = new QHBoxLayout;
    lists->setSpacing(16);
    // Stretch 1 on both columns splits the width equally.
    lists->addLayout(listColumn("Filenames to hide", names_, addName_, removeName_), 1);
    lists->addLayout(listColumn("Filetypes to hide", types_, addType_, removeType_), 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    auto* box = new QVBoxLayout(this);
    box->addLayout(lists, 1);
    box->addSpacing(6);
    box->addLayout(buttons);
}

void HiddenItemsDialog::setLists(const HiddenItems& items) {
    // Clearing first means a second call replaces the rows instead of appending to them.
    names_->clear();
    types_->clear();
    for (const auto& n : items.names())
        addNameRow(QString::fromStdString(n.name), QString::fromStdString(n.folder));
    for (const auto& e : items.extensions())
        addTypeRow(QString::fromStdString(e));
}

std::vector<HiddenItems::Name> HiddenItemsDialog::names() const {
    std::vector<HiddenItems::Name> out;
    for (int i = 0; i < names_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = names_->topLevelItem(i);
        // Column 0 is the name and column 1 the path, returned in the order the rows are shown.
        out.push_back({row->text(0).toStdString(), row->text(1).toStdString()});
    }
    return out;
}

std::vector<std::string> HiddenItemsDialog::extensions() const {
    std::vector<std::string> out;
    for (int i = 0; i < types_->topLevelItemCount(); ++i)
        out.push_back(types_->topLevelItem(i)->text(0).toStdString());
    return out;
}

void HiddenItemsDialog::addName() {
    const auto name = askText(this, "Add filename", "Enter the filename to add to hide list");
    // A cancelled or blank name ends the add before the path is asked for.
    if (!name || name->trimmed().isEmpty())
        return;
    const auto path = askText(this, "Add path",
                              "Enter the path pattern for this file. Leave blank for everywhere.");
    // Cancelling the path question drops the whole add, while an empty path becomes "*".
    if (!path)
        return;
    addNameRow(*name, normalizedHiddenPath(*path));
}

void HiddenItemsDialog::addExtension() {
    const auto ext = askText(this, "Add extension",
                             "Enter the file extension to add to hide list (including '.')");
    if (!ext || ext->trimmed().isEmpty())
        return;
    // The list compares whole extensions with their dot; "bak" would never match a.bak.
    QString typed = ext->trimmed();
    // For example, "  bak " becomes ".bak" and ".bak" stays as it is.
    if (!typed.startsWith('.'))
        typed.prepend('.');
    addTypeRow(typed);
}

void HiddenItemsDialog::removeSelected(QTreeWidget* list) {
    // selectedItems returns a copy of the list, so deleting each item, which also takes it out of
    // the tree, does not disturb the loop.
    const auto rows = list->selectedItems();
    for (QTreeWidgetItem* row : rows)
        delete row;
}

void HiddenItemsDialog::preparePopup(QTreeWidget* list) {
    popupList_ = list;
    // Remove is greyed out when the list has no selection, while Add stays enabled.
    popupRemove_->setEnabled(!list->selectedItems().isEmpty());
}

void HiddenItemsDialog::addNameRow(const QString& name, const QString& path) {
    new QTreeWidgetItem(names_, {name, path});
}

void HiddenItemsDialog::addTypeRow(const QString& extension) {
    // Each new row calls typeDescription once to fill its second column.
    new QTreeWidgetItem(types_, {extension, typeDescription(extension)});
}

void HiddenItemsDialog::showPopup(QTreeWidget* list, const QPoint& at) {
    preparePopup(list);
    // The requested point is relative to the list's viewport, so it is mapped from there to screen
    // coordinates.
    popup_->popup(list->viewport()->mapToGlobal(at));
}

} // namespace tandrel
