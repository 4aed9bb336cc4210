#pragma once
// The windows and programs beside the session: the tip of the day, the error report, the help
// pages, the About box and the launcher's General Options.

#include "core/window/SessionContext.h"

#include <QObject>
#include <string>

namespace tandrel {

class ErrorReportDialog;
class TipWindow;

class SessionHelp : public QObject {
    Q_OBJECT
public:
    explicit SessionHelp(SessionContext context);

    // The version stamp of the running program.
    static std::string versionNumber();

    void showTipOfTheDay();
    void createErrorReport();
    void showHelp();
    void about();
    void generalOptions();

    TipWindow* tipWindow() const { return tip_; }
    ErrorReportDialog* errorReportForm() const { return errorReport_; }

private:
    SessionContext ctx_;
    TipWindow* tip_ = nullptr;
    ErrorReportDialog* errorReport_ = nullptr;
};

} // namespace tandrel
