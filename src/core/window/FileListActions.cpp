/*
 * Makes two exclusive groups of checkable menu actions, three view styles and five sort keys. A
 * trigger becomes styleChosen with the FileListView style number or arrangeChosen with the key's
 * name. showStyle checks the matching action when the style is set elsewhere.
 */
#include "core/window/FileListActions.h"

#include "core/window/FileListView.h"

#include <QAction>
#include <QActionGroup>
#include <utility>

namespace tandrel {

FileListActions::FileListActions(QObject* parent) : QObject(parent) {
    styleGroup_ = new QActionGroup(this);
    const std::pair<const char*, const char*> styles[] = {{"iconStyleAction", "Icons"},
                                                          {"listStyleAction", "List"},
                                                          {"detailsStyleAction", "Details"}};
    // Parallel to styles: index i pairs a label with its style number, and styleActs_ uses the
    // same index.
    const int numbers[] = {FileListView::IconStyle, FileListView::ListStyle,
                           FileListView::DetailsStyle};
    for (int i = 0; i < 3; ++i) {
        QAction* a = styleGroup_->addAction(tr(styles[i].second));
        a->setObjectName(styles[i].first);
        a->setCheckable(true);
        const int style = numbers[i];
        connect(a, &QAction::triggered, this, [this, style] { Q_EMIT styleChosen(style); });
        styleActs_[i] = a;
    }
    arrangeGroup_ = new QActionGroup(this);
    // Each key is the translated label and, untranslated, both the object-name suffix and the
    // emitted name, e.g. "sortByDate" and "Date".
    for (const char* key : {"Name", "Size", "Type", "Date", "Permissions"}) {
        QAction* a = arrangeGroup_->addAction(tr(key));
        a->setObjectName(QStringLiteral("sortBy") + QLatin1String(key));
        a->setCheckable(true);
        connect(a, &QAction::triggered, this,
                [this, key] { Q_EMIT arrangeChosen(QString::fromLatin1(key)); });
    }
}

QList<QAction*> FileListActions::styleActions() const {
    return styleGroup_->actions();
}

QList<QAction*> FileListActions::arrangeActions() const {
    return arrangeGroup_->actions();
}

void FileListActions::showStyle(int style) {
    // Any number other than the icon or list style checks Details.
    int item = 2;
    if (style == FileListView::IconStyle)
        item = 0;
    else if (style == FileListView::ListStyle)
        item = 1;
    styleActs_[item]->setChecked(true);
}

} // namespace tandrel
