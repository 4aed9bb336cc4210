#pragma once
// The file list's menu actions: the three view styles (one checked) and the five orders of
// the Arrange Icons menu.

#include <QList>
#include <QObject>

class QAction;
class QActionGroup;

namespace tandrel {

class FileListActions : public QObject {
    Q_OBJECT
public:
    explicit FileListActions(QObject* parent);

    QList<QAction*> styleActions() const;
    QList<QAction*> arrangeActions() const;
    // Checks the item of a style, given by the number the setting stores.
    void showStyle(int style);

Q_SIGNALS:
    void styleChosen(int style);
    // "Name", "Size", "Type", "Date" or "Permissions".
    void arrangeChosen(const QString& key);

private:
    QActionGroup* styleGroup_ = nullptr;
    QActionGroup* arrangeGroup_ = nullptr;
    QAction* styleActs_[3] = {};
};

} // namespace tandrel
