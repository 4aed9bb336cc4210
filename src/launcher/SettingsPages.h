#pragma once
// The settings dialog's eight tabs, built apart from the dialog's frame and handlers: each
// creates its controls into the dialog's public members, with their hints and layout.

namespace tandrel::launcher {

class SettingsDialog;

// Adds the eight tabs to `dialog.pages`, in the order the user sees them.
void buildSettingsPages(SettingsDialog& dialog);

} // namespace tandrel::launcher
