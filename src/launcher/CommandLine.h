#pragma once
// What the launcher was asked to do by its command line.

#include <QString>
#include <QStringList>

namespace tandrel::launcher {

enum class StartKind {
    Normal,      // the connect dialog opens
    Boot,        // started with the desktop session: icon only
    ShowOptions, // the settings open instead of the connect dialog
    LinkFile,    // a site link file: its session starts, no dialog
    ShellUpload, // an upload offered by the file manager: its session starts, no dialog
    Address,     // an ftp:// or sftp:// address from the desktop's scheme handler: the dialog opens
                 // filled
};

struct StartRequest {
    StartKind kind = StartKind::Normal;
    QString linkFile; // absolute path
    QString server, remotePath, files;
    QString address;
};

// `args` without the program name. Options are compared exactly (case matters). An argument
// that names an existing file is a link file even when it looks like an address.
StartRequest parseCommandLine(const QStringList& args);

} // namespace tandrel::launcher
