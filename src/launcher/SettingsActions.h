#pragma once
// What the settings dialog does to the world beyond its controls, as plain functions.

#include <QString>

namespace tandrel::launcher {

// Whether a log file can be written: an existing file is opened for writing and closed again
// unchanged; a missing one is created and removed again.
bool logFileUsable(const QString& path);

// Empties the saved password of every host record and of every account under it, in the tree
// and in the keyring. Returns the number of host records whose own password was not empty.
int clearSavedPasswords();

// What the settings page says about where saved passwords are kept.
QString passwordPlaceText(bool inKeyring);

} // namespace tandrel::launcher
