#pragma once
// Step 2 of the synchronisation wizard: the comparison running, with what is being compared.

#include "core/dialogs/SyncStepForm.h"

class QLineEdit;

namespace tandrel {

class TransferAnimation;

class SyncCompareStep : public SyncStepForm {
    Q_OBJECT
public:
    explicit SyncCompareStep(QWidget* parent = nullptr);

    void setComparing(const QString& text);
    TransferAnimation* animation() const { return animation_; }

private:
    TransferAnimation* animation_ = nullptr;
    QLineEdit* comparing_ = nullptr;
};

} // namespace tandrel
