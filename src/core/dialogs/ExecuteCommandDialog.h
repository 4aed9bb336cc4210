#pragma once
// A raw FTP command typed by the user ("Execute command..."). The dialog only collects the
// text; the session window sends it.

#include <QDialog>
#include <functional>

class QComboBox;
class QPushButton;

namespace tandrel {

class ExecuteCommandDialog : public QDialog {
    Q_OBJECT
public:
    explicit ExecuteCommandDialog(QWidget* parent = nullptr);

    // The refusal of a blank command; a modal error box unless replaced (tests).
    std::function<void(QWidget* parent, const QString& text)> errorBox;

    // Empties the text (the list of suggestions stays) for the next use.
    void clearCommand();
    QString command() const;

    QComboBox* commandBox() const { return combo_; }
    QPushButton* executeButton() const { return execute_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    void executeClick();

    QComboBox* combo_ = nullptr;
    QPushButton* execute_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

} // namespace tandrel
