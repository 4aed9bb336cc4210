#pragma once
// The small modal box that adds a keep-alive command to the settings dialog's list or edits
// the selected one. Nothing reaches the settings tree before the settings dialog's OK.

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace tandrel::launcher {

class KeepAliveCommandDialog : public QDialog {
    Q_OBJECT
public:
    explicit KeepAliveCommandDialog(QWidget* parent = nullptr);

    // Prepares the box: the command text and the weight 1..3.
    void prepare(const QString& command, int weight);
    QString command() const;
    // The digit the chosen weight item starts with.
    int weight() const;

    void Button1Click();
    void Button2Click();
    void hilfe1Click();

    QLineEdit* commandEdit = nullptr;
    QComboBox* weightCombo = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
};

} // namespace tandrel::launcher
