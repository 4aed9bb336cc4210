#pragma once
// "Create error report": the user describes the problem; Save report... packs the description
// and the session's trace into a zip archive of the user's choosing. The window is hidden, not
// rebuilt, so what the user wrote stays for the next opening within the session.

#include "qtplatform/windows/MessageBoxes.h"

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

class QPlainTextEdit;
class QPushButton;

namespace tandrel {

class ErrorReportWait;

class ErrorReportDialog : public QDialog {
    Q_OBJECT
public:
    struct Hooks {
        // The archive's file name; empty when the user cancels. Tests answer it.
        std::function<QString(QWidget* parent)> chooseFile;
        // Texts that must not reach the report (the session's password).
        std::function<std::vector<std::string>()> secrets;
        MessageBoxes boxes = MessageBoxes::standard();
    };
    explicit ErrorReportDialog(QWidget* parent = nullptr);
    void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }
    // Tests name the archive without a dialog.
    void setChooseFile(std::function<QString(QWidget*)> choose) {
        hooks_.chooseFile = std::move(choose);
    }

    QPlainTextEdit* memo() const { return memo_; }

    void saveReport();

private:
    Hooks hooks_;
    QPlainTextEdit* memo_ = nullptr;
    QPushButton* save_ = nullptr;
    ErrorReportWait* wait_ = nullptr;
};

// The save dialog the report proposes: "Tandrel_error_report.zip", zip files only.
QString chooseReportFile(QWidget* parent);

} // namespace tandrel
