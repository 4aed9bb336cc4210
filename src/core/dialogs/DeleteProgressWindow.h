#pragma once
// "Deleting...": the item the engine is deleting and a Cancel button.

#include "core/dialogs/ProgressDialog.h"

#include <string>

class QLabel;
class QPushButton;

namespace tandrel {

class TransferAnimation;

class DeleteProgressWindow : public ProgressDialog {
    Q_OBJECT
public:
    explicit DeleteProgressWindow(QWidget* parent = nullptr);

    void setItem(const std::string& name);

    QLabel* itemLabel() const { return item_; }
    QPushButton* cancelButton() const { return cancel_; }
    TransferAnimation* animation() const { return animation_; }

private:
    TransferAnimation* animation_ = nullptr;
    QLabel* item_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

} // namespace tandrel
