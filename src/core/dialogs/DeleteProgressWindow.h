#pragma once
// "Deleting...": the item the engine is deleting and a Cancel button. Cancel raises
// cancelRequested; the owner writes the word the delete routines look for. The window stays
// until the engine hides it, also when its close box is used.

#include <QDialog>
#include <string>

class QLabel;
class QPushButton;

namespace tandrel {

class TransferAnimation;

class DeleteProgressWindow : public QDialog {
    Q_OBJECT
public:
    explicit DeleteProgressWindow(QWidget* parent = nullptr);

    void setItem(const std::string& name);

    QLabel* itemLabel() const { return item_; }
    QPushButton* cancelButton() const { return cancel_; }
    TransferAnimation* animation() const { return animation_; }

Q_SIGNALS:
    void cancelRequested();

public Q_SLOTS:
    void reject() override; // Esc: Cancel

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    TransferAnimation* animation_ = nullptr;
    QLabel* item_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

} // namespace tandrel
