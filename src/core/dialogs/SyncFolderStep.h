#pragma once
// Step 1 of the synchronisation wizard: the local folder to synchronise with.

#include "core/dialogs/SyncStepForm.h"

class QLineEdit;

namespace tandrel {

class SyncFolderStep : public SyncStepForm {
    Q_OBJECT
public:
    explicit SyncFolderStep(QWidget* parent = nullptr);

    QLineEdit* folderEdit() const { return folder_; }
    QPushButton* browseButton() const { return browse_; }
    // The folder with "/" at its end.
    QString folder() const;
    void setFolder(const QString& folder);

private:
    void browseClick();

    QLineEdit* folder_ = nullptr;
    QPushButton* browse_ = nullptr;
};

} // namespace tandrel
