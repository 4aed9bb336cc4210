#pragma once

#include <QString>

class QWidget;

namespace tandrel::launcher {

// Opens the installed help pages at `topic`; tells the user when they are not installed.
void showHelp(const QString& topic, QWidget* parent = nullptr);

// The help start page: <InstallDir>/../share/tandrel/help/index.html beside a normal
// installation, else <InstallDir>/help/index.html; "" when neither exists.
QString helpFile();

} // namespace tandrel::launcher
