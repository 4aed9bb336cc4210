#pragma once
// Which program opens the local copy of a remote file: the desktop's default application for
// the file's type, started from its own command line (never through a shell).

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace tandrel {

// A desktop entry's Exec arguments with the file put in: "%f", "%F", "%u" and "%U" become the
// file, "%%" a percent sign, the other codes go; without any file code the file comes last.
std::vector<std::string> fillExecLine(const QStringList& exec, const QString& file);

// The arguments for the desktop's default application of the file; empty when there is none.
std::vector<std::string> desktopProgramFor(const QString& file);

} // namespace tandrel
