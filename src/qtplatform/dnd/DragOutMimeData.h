#pragma once
// The data of a drag of remote items out of a session window. It hands no file over: it
// offers the direct-save type, so that a file manager's folder can name itself as the place
// to download to, and whatever further types the session adds (its own items type).

#include <QMimeData>
#include <functional>

namespace tandrel::dnd {

inline constexpr char kDirectSaveType[] = "XdndDirectSave0";

class DragOutMimeData : public QMimeData {
    Q_OBJECT
public:
    // `fileName` is what the target is offered to save (the first item's name).
    explicit DragOutMimeData(QByteArray fileName);

    // Called once the drag has started: puts the file name where a direct-save target looks.
    void offerDirectSave();
    // The folder a direct-save target named, "" until one did.
    QString directSaveFolder() const { return folder_; }

    QStringList formats() const override;
    bool hasFormat(const QString& type) const override;

protected:
    QVariant retrieveData(const QString& type, QMetaType preferred) const override;

private:
    QByteArray fileName_;
    bool offered_ = false;
    mutable QString folder_;
};

} // namespace tandrel::dnd
