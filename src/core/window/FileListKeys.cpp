#include "core/window/FileListKeys.h"

#include "core/window/FileListModel.h"
#include "core/window/FileListView.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>

namespace tandrel {

FileListKeys::FileListKeys(FileListView& list, QAbstractItemView* details, QAbstractItemView* items)
    : QObject(&list), list_(list), details_(details), items_(items) {
    details_->installEventFilter(this);
    items_->installEventFilter(this);
}

bool FileListKeys::typeAheadKey(QAbstractItemView* view, const QKeyEvent& key) {
    const Qt::KeyboardModifiers mods = key.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    const QString text = key.text();
    if (mods != Qt::NoModifier || text.isEmpty() || !text.front().isPrint() || list_.isEditing())
        return false;
    const int interval = QApplication::keyboardInputInterval();
    // The time between the user's keys, as the window system stamped them: a list busy with a
    // big folder may take its time over each key, and the user's pace is what counts. Keys
    // without stamps (made by a program) are timed as they arrive.
    const quint64 stamp = key.timestamp();
    qint64 since = -1;
    if (stamp != 0 && typeAheadStamp_ != 0 && stamp >= typeAheadStamp_)
        since = static_cast<qint64>(stamp - typeAheadStamp_);
    else if (typeAheadClock_.isValid())
        since = typeAheadClock_.elapsed();
    // A blank selects, as in any list, unless it is part of a name being typed.
    if (text == QLatin1String(" ") && (since < 0 || since > interval))
        return false;
    typeAheadStamp_ = stamp;
    typeAheadClock_.start();
    const TypeAhead::Search search = typeAhead_.typed(text, since, interval);
    const QModelIndex current = view->currentIndex();
    int start = current.isValid() ? current.row() : 0;
    if (current.isValid() && search.fromNext)
        ++start;
    const FileListModel& model = *list_.model();
    const int row = findByPrefix(model.rowCount(), start, search.prefix, [&model](int r) {
        const std::string& name = model.rowAt(r).name;
        return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    });
    if (row >= 0)
        list_.selectOnly(row);
    return true;
}

bool FileListKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && (watched == details_ || watched == items_)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Backspace) {
            Q_EMIT backKeyPressed();
            return true;
        }
        auto* view = static_cast<QAbstractItemView*>(watched);
        if (typeAheadKey(view, *static_cast<QKeyEvent*>(event)))
            return true;
        // A fresh listing has no current row, and the views then take any move key to the
        // first row. End and Page Down go where they say, counted from the top.
        const FileListModel& model = *list_.model();
        if ((key == Qt::Key_End || key == Qt::Key_PageDown) && !view->currentIndex().isValid() &&
            model.rowCount() > 0)
            view->selectionModel()->setCurrentIndex(model.index(0, 0),
                                                    QItemSelectionModel::NoUpdate);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tandrel
