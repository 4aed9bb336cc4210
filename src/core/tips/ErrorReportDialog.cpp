/*
 * Runs the modal "Create error report" dialog: a text box preset with three questions, Save and
 * Cancel. Save asks for a zip file through hooks_.chooseFile, which defaults to chooseReportFile.
 * It then shows a wait window, masks the session trace with the secrets hook and writes the
 * report. On success the dialog accepts; on failure an error box appears and the dialog stays open
 * with the description unchanged.
 */
#include "core/tips/ErrorReportDialog.h"

#include "core/tips/ErrorReport.h"
#include "core/tips/ErrorReportWait.h"
#include "qtplatform/windows/DialogKeys.h"
#include "shared/Trace.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tandrel {

namespace {

const char* kPreset = "I have the following problem:\n"
                      "\n"
                      "\n"
                      "Before the problem occured, I was doing the following things:\n"
                      "\n"
                      "\n"
                      "I have the following other programs installed/started that might/might "
                      "not interfer with Tandrel that you should know about:\n";

} // namespace

// Returns an empty string when the user cancels; otherwise the first chosen path, with ".zip"
// added by the default suffix when the name has none.
QString chooseReportFile(QWidget* parent) {
    QFileDialog dialog(parent, QString(), QString(), "zip files (*.zip)");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix("zip");
    // Not the folder the program happened to start in: that may be anyone's, or read-only.
    dialog.setDirectory(QDir::homePath());
    dialog.selectFile("Tandrel_error_report.zip");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front();
}

ErrorReportDialog::ErrorReportDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("errorReportForm");
    setWindowTitle("Create error report");
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // A default that the hook can replace; Button1Click also copes with an empty hook by doing
    // nothing.
    hooks_.chooseFile = &chooseReportFile;

    auto* label = new QLabel("Please fill out the form as much as possible. (Even things that "
                             "appear irrelevant may be important)",
                             this);
    label->setObjectName("instructionLabel");
    label->setWordWrap(true);
    memo_ = new QPlainTextEdit(this);
    memo_->setAccessibleName("Description of the problem");
    memo_->setObjectName("descriptionEdit");
    // Only the preset's text is written; whatever the user leaves in the box goes into
    // description.txt as it stands.
    memo_->setPlainText(QString::fromLatin1(kPreset));
    save_ = new QPushButton("Save report...", this);
    save_->setObjectName("saveButton");
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("cancelButton");
    bindDialogKeys(this, save_, cancel);
    connect(save_, &QPushButton::clicked, this, &ErrorReportDialog::Button1Click);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Created once with the dialog and only shown and hidden around each save.
    wait_ = new ErrorReportWait(this);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(save_);
    buttons->addWidget(cancel);
    auto* box = new QVBoxLayout(this);
    box->addWidget(label);
    box->addWidget(memo_, 1);
    box->addLayout(buttons);
    resize(520, 380);
}

void ErrorReportDialog::Button1Click() {
    const QString file = hooks_.chooseFile ? hooks_.chooseFile(this) : QString();
    if (file.isEmpty())
        return; // the report window stays open
    wait_->show();
    // Lets the wait window paint before the report is written, which blocks this thread until the
    // archive is done.
    QApplication::processEvents();
    debugTrace("Creating error report: " + file.toStdString());
    const std::vector<std::string> trace =
        reportTraceLines(Trace::instance().debugLines(),
                         hooks_.secrets ? hooks_.secrets() : std::vector<std::string>());
    const std::string error =
        writeErrorReport(file.toStdString(), memo_->toPlainText().toStdString(), trace);
    // Hidden before any error box, so the box does not appear behind a window that still says the
    // report is being written.
    wait_->hide();
    if (!error.empty()) {
        // The description stays in the window for another try.
        hooks_.boxes.error(
            this, QString::fromStdString("The error report could not be saved:\n" + error));
        return;
    }
    accept();
}

} // namespace tandrel
