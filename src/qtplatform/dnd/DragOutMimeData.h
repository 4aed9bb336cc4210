#pragma once
// The data of a drag of remote items out of a session window. It hands no file over: it
// offers the direct-save type, so that a file manager's folder can name itself as the place
// to download to, and whatever further types the session adds (its own items type).

#include <QMimeData>
#include <memory>

namespace tandrel::dnd {

inline constexpr char kDirectSaveType[] = "XdndDirectSave0";

class DragOutMimeData : public QMimeData {
    Q_OBJECT
public:
    // `fileName` is what the target is offered to save (the first item's name). The folder a
    // direct-save target names is written to `folder`, which outlives this object: the drag
    // system deletes its data whenever the target has finished, possibly before the source
    // looked at the answer.
    DragOutMimeData(QByteArray fileName, std::shared_ptr<QString> folder);

    // Called once the drag has started: puts the file name where a direct-save target looks.
    void offerDirectSave();

    QStringList formats() const override;
    bool hasFormat(const QString& type) const override;

protected:
    QVariant retrieveData(const QString& type, QMetaType preferred) const override;

private:
    QByteArray fileName_;
    bool offered_ = false;
    std::shared_ptr<QString> folder_;
};

} // namespace tandrel::dnd
