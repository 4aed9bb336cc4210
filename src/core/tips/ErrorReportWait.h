#pragma once
// "Creating report...": shown while the report is packed. It has no close box: it goes when
// the report is done.

#include <QDialog>

namespace tandrel {

class ErrorReportWait : public QDialog {
    Q_OBJECT
public:
    explicit ErrorReportWait(QWidget* parent = nullptr);

protected:
    void reject() override {}
};

} // namespace tandrel
