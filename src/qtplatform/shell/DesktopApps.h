#pragma once
// The desktop's default application for a file, chosen by the file's name alone (the file
// may well be on a server): the name gives a MIME type by its extension, the user's and the
// system's mimeapps.list files (and the installed programs' own claims) give a desktop entry,
// and the entry gives the program's name and command line.

#include <QString>
#include <QStringList>
#include <optional>

namespace tandrel {

struct DesktopApp {
    QString id;          // "org.example.Editor.desktop"
    QString desktopFile; // where the entry was found
    QString name;        // Name=
    // Exec= split into arguments with the desktop entry's quoting undone. Field codes ("%f",
    // "%U", "%%", ...) are kept as they stand: only the caller knows the files to put there.
    QStringList exec;
};

// Reads the [Desktop Entry] group of a desktop file; nothing when it has no such group or is
// hidden.
std::optional<DesktopApp> readDesktopEntry(const QString& path);
// Splits an Exec value (already unescaped as a string value) into arguments: blanks separate,
// double quotes group, and inside quotes a backslash takes the next character literally.
QStringList splitExecLine(const QString& exec);

// Exec arguments with their field codes put in: "%f", "%F", "%u" and "%U" become `file`, "%%"
// a percent sign, any other code goes, and so does an argument that was only such a code.
// Where the file goes when no code names it is the caller's choice: `filePlaced` tells.
struct FilledExec {
    QStringList args;
    bool filePlaced = false;
};
FilledExec fillFieldCodes(const QStringList& args, const QString& file);

// The default application for a file of that name; nothing when the desktop knows none.
std::optional<DesktopApp> defaultApplicationFor(const QString& fileName);
// The file name of that application's program ("gedit"), else its Name; "Unknown application"
// when there is none.
QString associatedProgram(const QString& fileName);
// Whether the name is that of a program itself (an executable or an installer by its type):
// such a file opens with nothing but itself.
bool isProgramName(const QString& fileName);

} // namespace tandrel
