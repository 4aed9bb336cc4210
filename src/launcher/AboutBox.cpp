/*
 * Fills the about dialog with the version stamps of the launcher, core and viewer programs, read
 * from their files on each refresh. The button box's reject only hides the dialog, so the same
 * instance can be shown again and refreshed.
 */
#include "launcher/AboutBox.h"

#include "launcher/ProgramIcon.h"
#include "platform/registry/Registry.h"
#include "platform/version/Version.h"
#include "shared/Settings.h"
#include "ui_AboutBox.h"

#include <QDialogButtonBox>

namespace tandrel::launcher {

namespace {

// An empty stamp reads as "not installed"; a RegistryError while locating or reading the file
// gives "unknown" rather than an exception out of refresh.
QString versionOf(Program program) {
    try {
        const std::string v = platform::readStamp(programPath(program));
        return v.empty() ? QStringLiteral("not installed") : QString::fromStdString(v);
    } catch (const platform::RegistryError&) {
        return QStringLiteral("unknown");
    }
}

} // namespace

AboutBox::AboutBox(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::AboutBox>()) {
    ui_->setupUi(this);
    ui_->picture->setPixmap(programIcon().pixmap(64, 64));
    setWindowIcon(programIcon());
    connect(ui_->buttons, &QDialogButtonBox::rejected, this, &QDialog::hide);
    refresh();
}

AboutBox::~AboutBox() = default;

void AboutBox::refresh() {
    ui_->consoleVersion->setText(versionOf(Program::Launcher));
    ui_->engineVersion->setText(versionOf(Program::Core));
    ui_->viewerVersion->setText(versionOf(Program::Viewer));
    // The version texts differ in width, so the dialog is refitted after each read.
    adjustSize();
}

} // namespace tandrel::launcher
