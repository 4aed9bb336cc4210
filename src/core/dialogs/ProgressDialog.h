#pragma once
// What the progress windows of long operations (transfer, delete, server-to-server copy) have
// in common: modeless, and Cancel, Esc and the close box only ask for the operation to end.
// The owner writes the word or sets the flag the engine looks for; the window stays until
// the engine hides it.

#include <QDialog>

namespace tandrel {

class ProgressDialog : public QDialog {
    Q_OBJECT
public:
    ProgressDialog(QWidget* parent, const char* objectName);

Q_SIGNALS:
    void cancelRequested();

public Q_SLOTS:
    void reject() override; // Esc: Cancel

protected:
    void closeEvent(QCloseEvent* event) override;
};

} // namespace tandrel
