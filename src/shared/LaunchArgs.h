#pragma once
// The launcher-start test for callers that hold Qt's view of the command line. Apart from
// Settings.h so that the engine, which reads settings, never sees a Qt header.

#include <QStringList>

namespace tandrel {

// isStartedByLauncher of Settings.h for QCoreApplication::arguments(): the program comes first.
bool isStartedByLauncher(const QStringList& args);

} // namespace tandrel
