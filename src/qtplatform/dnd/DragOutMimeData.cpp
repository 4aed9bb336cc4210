#include "qtplatform/dnd/DragOutMimeData.h"

#include "qtplatform/dnd/X11Pointer.h"

namespace tandrel::dnd {

DragOutMimeData::DragOutMimeData(QByteArray fileName, std::shared_ptr<QString> folder)
    : fileName_(std::move(fileName)), folder_(std::move(folder)) {}

void DragOutMimeData::offerDirectSave() {
    offered_ = dnd::offerDirectSave(fileName_);
}

QStringList DragOutMimeData::formats() const {
    QStringList types = QMimeData::formats();
    if (onX11())
        types.prepend(kDirectSaveType);
    return types;
}

bool DragOutMimeData::hasFormat(const QString& type) const {
    return formats().contains(type);
}

// The target asks for the conversion after it wrote its URI back: answer "S" (the source
// takes care of the file; it is downloaded once the drag is over) or "E" (no usable folder,
// the target gives up).
QVariant DragOutMimeData::retrieveData(const QString& type, QMetaType preferred) const {
    if (type != kDirectSaveType)
        return QMimeData::retrieveData(type, preferred);
    *folder_ = offered_ ? dnd::directSaveFolder() : QString();
    return QByteArray(folder_->isEmpty() ? "E" : "S");
}

} // namespace tandrel::dnd
