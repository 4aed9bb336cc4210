#pragma once

#include <QString>
#include <QUrl>

class QWidget;

namespace tandrel {

// The help start page, index.html, of an installation whose programs live in `programFolder`:
// <programFolder>/../share/tandrel/help/ (installed, and the build tree, which copies the pages
// there), else <programFolder>/help/. "" when neither exists.
QString helpFileBeside(const QString& programFolder);

// The start page of the installed suite: beside InstallDir from the settings tree, else beside
// the running program. "" when the pages cannot be found.
QString helpFile();

// The address that shows `topic` (one of help::k...), or an empty URL without help pages.
QUrl helpUrl(const QString& topic);

// Opens the help pages at `topic` in the desktop's viewer; tells the user when the pages are
// not installed or nothing can show them, and then names the page's file.
void showHelpTopic(const QString& topic, QWidget* parent = nullptr);

// What the user reads when no program can show `page` (a file address).
QString noViewerText(const QUrl& page);

} // namespace tandrel
