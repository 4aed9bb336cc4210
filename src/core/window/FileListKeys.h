#pragma once
// The keys the file list's views handle themselves: Backspace goes up a folder, printable
// keys type the start of a name, and End or Page Down on a fresh listing count from the top.

#include "core/window/TypeAhead.h"

#include <QElapsedTimer>
#include <QObject>

class QAbstractItemView;
class QKeyEvent;

namespace tandrel {

class FileListView;

class FileListKeys : public QObject {
    Q_OBJECT
public:
    // Watches `details` and `items`, the two views of `list`.
    FileListKeys(FileListView& list, QAbstractItemView* details, QAbstractItemView* items);

Q_SIGNALS:
    void backKeyPressed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A key that types the start of a name; true when it was one (and the row it names, if
    // any, is now the selected one).
    bool typeAheadKey(QAbstractItemView* view, const QKeyEvent& key);

    FileListView& list_;
    QAbstractItemView* details_;
    QAbstractItemView* items_;
    TypeAhead typeAhead_;
    QElapsedTimer typeAheadClock_; // since the last key typed into a name arrived
    quint64 typeAheadStamp_ = 0;   // the window system's time of that key
};

} // namespace tandrel
