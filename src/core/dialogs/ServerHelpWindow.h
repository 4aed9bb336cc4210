#pragma once
// The server's answer to HELP, shown beside the session window (not modal). The engine opens
// it empty and then hands it the lines; OK only hides it, so the next HELP reuses it.

#include <QDialog>
#include <string>
#include <vector>

class QPushButton;
class QTextEdit;

namespace tandrel {

class ServerHelpWindow : public QDialog {
    Q_OBJECT
public:
    explicit ServerHelpWindow(QWidget* parent = nullptr);

    // Shown and emptied, or hidden.
    void setShown(bool show);
    void setLines(const std::vector<std::string>& lines);

    QTextEdit* textArea() const { return text_; }
    QPushButton* okButton() const { return ok_; }

private:
    QTextEdit* text_ = nullptr;
    QPushButton* ok_ = nullptr;
};

} // namespace tandrel
