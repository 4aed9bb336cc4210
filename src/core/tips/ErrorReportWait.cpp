/*
 * Builds the wait window the report shows while packing: one padded label and nothing the user can
 * dismiss.
 */
#include "core/tips/ErrorReportWait.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tandrel {

ErrorReportWait::ErrorReportWait(QWidget* parent) : QDialog(parent) {
    setObjectName("creatingErrorReportWaitForm");
    setWindowTitle("Creating report...");
    // Only the title hint is kept, so the title bar shows no close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* label = new QLabel("Creating error report, please wait...", this);
    label->setObjectName("waitLabel");
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(24, 18, 24, 18);
    box->addWidget(label);
}

} // namespace tandrel
